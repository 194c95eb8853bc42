#pragma once
// The paged "projector" viewer of the demo scene: one object per page, previous and next
// buttons and a page label that counts from 1.

#include <map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

namespace Korvane::Demo {

class ProjectorSliceManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ProjectorSliceManager, engine::Behaviour, "Korvane.ProjectorSliceManager")

 public:
  std::vector<engine::Ref<engine::GameObject>> projectorItemList;
  engine::Ref<engine::Button> previousBtn;
  engine::Ref<engine::Button> nextBtn;
  engine::Ref<engine::Text> pageText;
  int currentPageIndex = 0;
  engine::Ref<engine::GameObject> currentProjectorItem;
  engine::Event<int> onChanageProjectorPage;
  std::map<int, engine::Ref<engine::GameObject>> projectorItemIndexDict;

  // An empty list counts as one page, so that the buttons and label still read sensibly.
  int maxPageIndex() const;
  void SetIndex(int delta);
  void ShowPrevious() { SetIndex(-1); }
  void ShowNext() { SetIndex(+1); }

  static void DeclareFields(engine::Fields<ProjectorSliceManager>& f) {
    f.Field("projectorItemList", &ProjectorSliceManager::projectorItemList)
        .Field("previousBtn", &ProjectorSliceManager::previousBtn)
        .Field("nextBtn", &ProjectorSliceManager::nextBtn)
        .Field("pageText", &ProjectorSliceManager::pageText);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Refresh();
  int pageCount() const;
  bool emptyLogged_ = false;
};

}  // namespace Korvane::Demo
