import json
def rt(x,y,w,h): return {"type":"UI.RectTransform","fields":{"anchoredPosition":{"x":x,"y":y},"sizeDelta":{"x":w,"y":h}}}
def img(r=0.2,g=0.2,b=0.2,a=1): return {"type":"UI.Image","fields":{"color":{"r":r,"g":g,"b":b,"a":a}}}
def text(i,t="",size=24): return {"type":"UI.Text","id":i,"fields":{"text":t,"fontSize":size}}
def obj(name,comps,children=None,active=True,id=None):
    o={"name":name}
    if id is not None: o["id"]=id
    if not active: o["active"]=False
    o["components"]=comps
    if children: o["children"]=children
    return o
B=64000
toggles=[("AllToggle","ALL",B+11,-240),("EventToggle","EVENT",B+12,-80),("UpdateToggle","UPDATE",B+13,80),("SystemToggle","SYSTEM",B+14,240)]
filt=[obj(n,[rt(x,440,150,50),img(0.3,0.3,0.3),{"type":"UI.Toggle","id":i,"fields":{"group":B+10,"isOn":n=="SystemToggle"}}],
          [obj("Label",[rt(0,0,150,50),text(i+100,label,22)])]) for n,label,i,x in toggles]
row=obj("NoticeRowTemplate",[rt(-300,0,500,80),img(0.25,0.25,0.25),{"type":"UI.Button","id":B+41},
        {"type":"Korvane.UI.NotificationItemComponent","id":B+40,"fields":{"button":B+41,"titleText":B+42,"selectedMark":B+43,
          "unreadMark":B+44,"eventSign":B+45,"systemSign":B+46,"updateSign":B+47}}],
    [obj("Title",[rt(20,0,360,60),text(B+42,"",22)]),
     obj("SelectedMark",[rt(0,0,500,80),img(1,0.8,0.2,0.3)],active=False,id=B+43),
     obj("UnreadMark",[rt(220,25,20,20),img(1,0.2,0.2)],id=B+44),
     obj("EventSign",[rt(-220,0,40,40),img(0.2,0.8,0.3)],active=False,id=B+45),
     obj("SystemSign",[rt(-220,0,40,40),img(0.3,0.5,1)],active=False,id=B+46),
     obj("UpdateSign",[rt(-220,0,40,40),img(1,0.6,0.2)],active=False,id=B+47)],active=False)
content=obj("Content",[rt(0,0,1400,1000),img(0.1,0.1,0.12,0.95)],[
    obj("Filters",[rt(0,0,1400,1000),{"type":"UI.ToggleGroup","id":B+10}],filt),
    dict(obj("Items",[rt(-300,0,520,800),{"type":"UI.GridLayoutGroup","fields":{"cellSize":{"x":500,"y":80},"spacing":{"x":0,"y":10}}}]),transformId=B+20),
    obj("Detail",[rt(300,0,700,800)],[
        obj("Background",[rt(0,0,700,800),img(0.18,0.18,0.2)],id=B+30),
        obj("Icon",[rt(0,280,200,120),{"type":"UI.Image","id":B+31}],active=False),
        obj("Title",[rt(0,150,660,60),text(B+32,"",30)]),
        obj("Text",[rt(0,-100,660,400),text(B+33,"",22)])]),
    obj("BackButton",[rt(640,440,80,60),img(0.5,0.2,0.2),{"type":"UI.Button","id":B+50}])],active=False,id=B+2)
panel=obj("NotificationPanel",[rt(0,0,1920,1080),
    {"type":"Korvane.UI.NotificationUI","id":B+1,"fields":{"hasAnim":False,"autoShowNewNotification":False,"currentNotificationType":3,
      "content":B+2,"allToggle":B+11,"eventToggle":B+12,"updateToggle":B+13,"systemToggle":B+14,"titleText":B+32,"contentText":B+33,
      "contentBg":B+30,"contentIcon":B+31,"backButton":B+50,"openButton":B+60,"itemParent":B+20,"itemPrefab":B+40}}],
    [obj("NoticeButton",[rt(-860,300,80,80),img(0.9,0.7,0.2),{"type":"UI.Button","id":B+60}]), content, row])
root=obj("Notices",[{"type":"UI.Canvas"},rt(960,540,1920,1080),{"type":"UI.GraphicRaycaster"},
    {"type":"Korvane.UI.MainMenuPanelManager","fields":{"notificationUI":B+1}}],[panel])
open("data/ui/NotificationPanel.prefab","w").write(json.dumps({"objects":[root]},indent=1)+"\n")
