#pragma once
// How the current level was decided, as reports and the bot read it: the first win or
// loss of a level counts, later ones change nothing until the next level build clears it.
namespace hue {

struct LevelOutcome {
  enum class Result { None, Won, Lost };
  enum class Cause { None, Drowned, NoCrowd, CrowdDefeated };

  Result result = Result::None;
  Cause cause = Cause::None;  // why a lost level was lost

  void Win() {
    if (result == Result::None) result = Result::Won;
  }
  // The deciding code names the cause just before it asks for the loss sequence, which
  // notes the loss again without one.
  void Lose(Cause why) {
    if (result != Result::None) return;
    result = Result::Lost;
    cause = why;
  }
  void Clear() { *this = LevelOutcome(); }

  // "won", "lost", or null (nullptr) while undecided.
  const char* ResultName() const {
    switch (result) {
      case Result::Won:
        return "won";
      case Result::Lost:
        return "lost";
      default:
        return nullptr;
    }
  }
  // "drowned", "no crowd", "crowd defeated", or nullptr.
  const char* CauseName() const {
    switch (cause) {
      case Cause::Drowned:
        return "drowned";
      case Cause::NoCrowd:
        return "no crowd";
      case Cause::CrowdDefeated:
        return "crowd defeated";
      default:
        return nullptr;
    }
  }
};

}  // namespace hue
