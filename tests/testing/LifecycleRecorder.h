#pragma once
// A component that writes "name:event" for every lifecycle call into a shared list,
// with optional hooks so a test can act from inside a callback.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace hue::test {

using EventLog = std::vector<std::string>;

class Recorder : public Component {
 public:
  Recorder(EventLog* log, std::string name) : log_(log), name_(std::move(name)) {}

  std::function<void()> onAwake, onStart, onUpdate, onDestroy;

  void Awake() override {
    Note("Awake");
    if (onAwake) onAwake();
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override {
    Note("Start");
    if (onStart) onStart();
  }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate();
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override {
    Note("OnDestroy");
    if (onDestroy) onDestroy();
  }
  void OnTriggerEnter(Collider& /*other*/) override { Note("OnTriggerEnter"); }

  const std::string& label() const { return name_; }

 private:
  void Note(const char* what) { log_->push_back(name_ + ":" + what); }
  EventLog* log_;
  std::string name_;
};

}  // namespace hue::test
