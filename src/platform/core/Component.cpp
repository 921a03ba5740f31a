/*
 * Connects a component to the systems of its world: activation on enabling, and sequences run by
 * the Scheduler. A delayed call is itself a sequence owned by the component and started under the
 * method's name, which is how CancelInvoke finds it.
 */
#include "platform/core/Component.h"

#include "platform/core/World.h"

namespace hue {

// With an inactive owner only the flag changes and the world is not told. Setting the same value
// again does nothing, so activation isn't repeated.
void Component::SetEnabled(bool e) {
  if (walk_.enabled == e) return;
  walk_.enabled = e;
  if (!owner_->activeInHierarchy()) return;
  if (e)
    world().ActivateComponent(*this);
  else
    world().DeactivateComponent(*this);
}

}  // namespace hue

#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"

namespace hue {

SequenceHandle Component::StartSequence(Sequence seq) {
  return world().System<Scheduler>().Start(*this, std::move(seq));
}

void Component::StopAllSequences() { world().System<Scheduler>().StopOwnedBy(*this); }

namespace {
// Holds its own copy of the call: the registry may be rebuilt while it waits.
Sequence InvokeAfter(Component* self, std::function<void(Component&, const MethodArg&)> call, float delay) {
  co_await WaitSeconds(delay);
  call(*self, MethodArg{});
}
}  // namespace

void Component::Invoke(const std::string& method, float delay) {
  const ComponentType* t = TypeRegistry::Global().Of(*this);
  const MethodInfo* m = t ? t->FindMethod(method) : nullptr;
  // Unknown methods and those taking an argument are logged, and nothing is started.
  if (!m || m->argIndex != 0) {
    world().log.Error("Invoke: " + (t ? t->name : std::string("unregistered component")) + " has no method \"" +
                      method + "\" without arguments");
    return;
  }
  world().System<Scheduler>().Start(*this, InvokeAfter(this, m->call, delay), method);
}

void Component::CancelInvoke(const std::string& method) { world().System<Scheduler>().StopOwnedBy(*this, method); }

}  // namespace hue
