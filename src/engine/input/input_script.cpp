/*
 * Turns script text into a checked list of steps and runs none of them. Load reads a size-limited
 * file and hands the text to Parse, which cuts it into lines, splits each into words and passes
 * them to ReadStep. That picks the kind from the first word, and the reader for the kind checks
 * the rest and fills the step. Helpers report what is wrong without saying where; Parse puts the
 * line number in front and Load the path. The first error ends the parse and no partial script
 * comes back.
 */
#include "engine/input/input_script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

#include "engine/input/input.h"

namespace engine {
namespace {

using Kind = InputScriptStep::Kind;

struct StepName {
  Kind kind;
  std::string_view name;
};
// Read in both directions: ReadStep looks a kind up by name, InputScriptStepName a name by kind. A
// new kind needs a row here and a case in ReadStep's switch.
constexpr StepName kStepNames[] = {{Kind::Wait, "wait"},   {Kind::Tap, "tap"},   {Kind::Type, "type"}, {Kind::Hold, "hold"},
                                   {Kind::Stick, "stick"}, {Kind::Walk, "walk"}, {Kind::Aim, "aim"},   {Kind::Back, "back"},
                                   {Kind::Dump, "dump"},   {Kind::Sleep, "sleep"}, {Kind::Screenshot, "screenshot"},
                                   {Kind::Quit, "quit"}};

// A carriage return counts as a blank because Load reads in binary mode: without it, the last word
// of a line ending in \r\n would keep the \r.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line's words, quotes taken off; false with `error` on an unclosed quote.
bool SplitScriptWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return true;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
      const char c = line[i];
      if (c == '"') {
        // A quote switches the mode and does not end the word, so text="Play now" is the single
        // word text=Play now.
        quoted = !quoted;
      } else if (quoted && c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        word += line[++i];
      } else {
        word += c;
      }
    }
    if (quoted) {
      error = "a quote is not closed";
      return false;
    }
    words.push_back(std::move(word));
  }
}

bool ReadSeconds(const std::string& word, double& out, std::string& error) {
  double value = 0;
  const char* end = word.data() + word.size();
  const auto [at, ec] = std::from_chars(word.data(), end, value);
  // The whole word must be the number, so 5s is refused. from_chars also reads inf and nan; a NaN
  // would get past both range tests below, since its comparisons are false.
  if (ec != std::errc() || at != end || !std::isfinite(value)) {
    error = "\"" + word + "\" is not a number of seconds";
    return false;
  }
  if (value < 0) {
    error = "a duration cannot be negative (" + word + ")";
    return false;
  }
  if (value > InputScript::kLongestSeconds) {
    error = "a duration of more than a day (" + word + ")";
    return false;
  }
  out = value;
  return true;
}

// A number within low..high; `range` says what the bound is in the error.
bool ReadWithin(const std::string& word, double low, double high, const char* range, float& out, std::string& error) {
  double value = 0;
  const char* end = word.data() + word.size();
  const auto [at, ec] = std::from_chars(word.data(), end, value);
  // The range is tested on the double, before narrowing: 1.00000001 is refused although it would
  // round to 1 as a float.
  if (ec != std::errc() || at != end || !std::isfinite(value) || value < low || value > high) {
    error = std::string(range) + ", not \"" + word + "\"";
    return false;
  }
  out = static_cast<float>(value);
  return true;
}

bool ReadDeflection(const std::string& word, float& out, std::string& error) {
  return ReadWithin(word, -1, 1, "a stick's deflection lies within -1..1", out, error);
}

bool ReadFraction(const std::string& word, float& out, std::string& error) {
  return ReadWithin(word, 0, 1, "a point of a rectangle lies within 0..1 of its width and height", out, error);
}

bool ReadControl(const std::string& word, bool stick, std::string& error) {
  const InputControl* control = InputControls::Find(word);
  if (!control) {
    error = "no control is named \"" + word + "\"";
    return false;
  }
  if (control->stick != stick) {
    error = "\"" + word + "\" is " + (control->stick ? "a stick, not a button" : "a button, not a stick");
    return false;
  }
  return true;
}

bool ArgumentCount(const std::vector<std::string>& words, std::size_t least, std::size_t most, std::string& error) {
  // words[0] is the step's own name and is not counted; an empty list would wrap around here. A
  // lone wait gives "wait takes 1 to 3 arguments, not 0".
  const std::size_t given = words.size() - 1;
  if (given >= least && given <= most) return true;
  error = std::string(words[0]) + " takes " +
          (least == most ? std::to_string(least) : std::to_string(least) + " to " + std::to_string(most)) +
          (most == 1 ? " argument" : " arguments") + ", not " + std::to_string(given);
  return false;
}

// A wait's condition word (active, inactive, interactable, text=<text>); false when it is none
// of them.
bool ReadCondition(const std::string& w, InputScriptStep& step) {
  if (w == "active") step.condition = InputScriptStep::Condition::Active;
  else if (w == "inactive") step.condition = InputScriptStep::Condition::Inactive;
  else if (w == "interactable") step.condition = InputScriptStep::Condition::Interactable;
  else if (w.rfind("text=", 0) == 0) {
    step.condition = InputScriptStep::Condition::Text;
    // Drops the 5 characters of text=; a bare text= is accepted and gives an empty text.
    step.text = w.substr(5);
  } else {
    return false;
  }
  return true;
}

bool ReadWait(const std::vector<std::string>& words, InputScriptStep& step, std::string& error) {
  if (!ArgumentCount(words, 1, 3, error)) return false;
  step.path = words[1];
  step.seconds = InputScript::kDefaultWaitTimeout;
  bool conditionSeen = false, timeoutSeen = false;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& w = words[i];
    // The order of the tests fixes the grammar: at most one condition, then at most one time-out.
    // In wait Door timeout=5 active, the last word finds timeoutSeen set and is refused by the
    // position test below, as a second timeout= would be.
    if (w.rfind("timeout=", 0) == 0 && !timeoutSeen) {
      timeoutSeen = true;
      if (!ReadSeconds(w.substr(8), step.seconds, error)) return false;
      continue;
    }
    if (conditionSeen || timeoutSeen) {
      error = "wait does not know \"" + w + "\" there";
      return false;
    }
    conditionSeen = true;
    if (!ReadCondition(w, step)) {
      error = "wait knows active, inactive, text=<text>, interactable and timeout=<seconds>, not \"" + w + "\"";
      return false;
    }
  }
  return true;
}

// walk|aim <stick> <path> [until <path> [<condition>]] [timeout=<seconds>]
bool ReadSteer(const std::vector<std::string>& words, InputScriptStep& step, std::string& error) {
  const std::string& name = words[0];
  if (!ArgumentCount(words, 2, 6, error) || !ReadControl(words[1], true, error)) return false;
  step.control = words[1];
  step.path = words[2];
  step.seconds = InputScript::kDefaultWaitTimeout;
  // i walks over the optional parts in their fixed order. For walk Move Door until Chest active
  // timeout=5 it goes 3, 4, 5, 6, 7 and ends at words.size(); a part that is absent leaves it
  // where it was.
  std::size_t i = 3;
  if (i < words.size() && words[i] == "until") {
    // The increment must come before words[i] is read, and the size test guards that read. A
    // time-out here means the object was left out, so it is not taken as a path.
    if (++i == words.size() || words[i].rfind("timeout=", 0) == 0) {
      error = name + "'s until names an object";
      return false;
    }
    step.untilPath = words[i++];
    if (i < words.size() && words[i].rfind("timeout=", 0) != 0) {
      if (!ReadCondition(words[i], step)) {
        error = name + "'s until knows active, inactive, text=<text> and interactable, not \"" + words[i] + "\"";
        return false;
      }
      ++i;
    }
  }
  if (i < words.size() && words[i].rfind("timeout=", 0) == 0) {
    if (!ReadSeconds(words[i].substr(8), step.seconds, error)) return false;
    ++i;
  }
  if (i < words.size()) {
    error = name + " does not know \"" + words[i] + "\" there";
    return false;
  }
  return true;
}

bool ReadStep(const std::vector<std::string>& words, InputScriptStep& step, std::string& error) {
  const StepName* name = nullptr;
  for (const StepName& n : kStepNames)
    if (n.name == words[0]) name = &n;
  if (!name) {
    error = "no step is named \"" + words[0] + "\"";
    return false;
  }
  step.kind = name->kind;
  switch (step.kind) {
    case Kind::Wait:
      return ReadWait(words, step, error);
    case Kind::Tap: {
      if (!ArgumentCount(words, 1, 3, error)) return false;
      step.path = words[1];
      if (words.size() == 2) return true;
      if (words.size() == 3) {
        error = "tap's point takes two fractions, x and y";
        return false;
      }
      // Filled aside so that step.at, whose absence means the centre, is set only when both
      // fractions are good.
      Vector2 point{0, 0};
      if (!ReadFraction(words[2], point.x, error) || !ReadFraction(words[3], point.y, error)) return false;
      step.at = point;
      return true;
    }
    case Kind::Type:
      if (!ArgumentCount(words, 2, 2, error)) return false;
      step.path = words[1];
      step.text = words[2];
      return true;
    case Kind::Hold:
      if (!ArgumentCount(words, 2, 2, error) || !ReadControl(words[1], false, error)) return false;
      step.control = words[1];
      return ReadSeconds(words[2], step.seconds, error);
    case Kind::Stick:
      if (!ArgumentCount(words, 4, 4, error) || !ReadControl(words[1], true, error)) return false;
      step.control = words[1];
      return ReadDeflection(words[2], step.deflection.x, error) && ReadDeflection(words[3], step.deflection.y, error) &&
             ReadSeconds(words[4], step.seconds, error);
    case Kind::Walk:
    case Kind::Aim:
      return ReadSteer(words, step, error);
    case Kind::Dump:
      if (!ArgumentCount(words, 0, 1, error)) return false;
      if (words.size() == 2) step.path = words[1];
      return true;
    case Kind::Sleep:
      return ArgumentCount(words, 1, 1, error) && ReadSeconds(words[1], step.seconds, error);
    case Kind::Screenshot:
      if (!ArgumentCount(words, 1, 1, error)) return false;
      step.file = words[1];
      return true;
    case Kind::Back:
    case Kind::Quit:
      return ArgumentCount(words, 0, 0, error);
  }
  // Each kind now in the enum returns from the switch; one added without a case would fail here
  // with an empty reason.
  return false;
}

}  // namespace

std::string_view InputScriptStepName(InputScriptStep::Kind kind) {
  for (const StepName& n : kStepNames)
    if (n.kind == kind) return n.name;
  return {};
}

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string& error) {
  InputScript script;
  std::vector<std::string> words;
  int lineNumber = 0;
  while (!text.empty()) {
    // Skipped lines count too, so the number matches the file.
    ++lineNumber;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack a newline: find then gives npos, substr above takes the rest, and
    // text becomes empty to end the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    std::string why;
    if (!SplitScriptWords(line, words, why)) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    }
    if (words.empty() || words[0].front() == '#') continue;
    // Tested before the step is read: step 10000 is still taken and the next one is refused. Blank
    // and comment lines do not count.
    if (script.steps.size() == kMostSteps) {
      error = "line " + std::to_string(lineNumber) + ": more than " + std::to_string(kMostSteps) + " steps";
      return std::nullopt;
    }
    InputScriptStep step;
    step.line = lineNumber;
    if (!ReadStep(words, step, why)) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  // One byte over the limit is enough to tell an oversized file without reading the rest: a full
  // buffer of 1048577 bytes is too large.
  std::string text(kMostBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the eof and fail bits, which is the normal case; only bad
  // means the read broke.
  if (in.bad()) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMostBytes) {
    error = path + " is larger than " + std::to_string(kMostBytes) + " bytes";
    return std::nullopt;
  }
  std::string why;
  auto script = Parse(text, why);
  if (!script) error = path + ": " + why;
  return script;
}

}  // namespace engine
