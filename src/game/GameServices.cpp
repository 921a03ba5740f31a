/*
 * Picks the store, analytics, address opener and haptics for a run, then hands them to the boot
 * code as plain pointers. Make decides two things separately: a capture or a development option
 * moves the record and analytics into memory, but only a capture sets aside the opener and the
 * device passed in.
 */
#include "game/GameServices.h"

#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/Haptics.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/SaveFolder.h"

namespace hue {

// Defaulted here, where the service types are complete, because the unique_ptr members need that
// to delete what they own.
GameServices::GameServices() = default;
GameServices::~GameServices() = default;
GameServices::GameServices(GameServices&&) noexcept = default;
GameServices& GameServices::operator=(GameServices&&) noexcept = default;

GameServices GameServices::Make(const ServicesOptions& o, std::unique_ptr<Haptics> device,
                                std::unique_ptr<AppServices> opener) {
  GameServices s;
  s.inMemory = o.capture || o.dev.any();
  if (s.inMemory) {
    s.store = std::make_unique<MemoryStore>();
    o.dev.SeedRecord(*s.store);
    s.analytics = std::make_unique<RecordingAnalytics>();
  } else {
    s.saveDir = o.saveDir.empty() ? FileStore::DefaultDir() : std::filesystem::path(o.saveDir);
    // The record and the queue are written on a thread of their own: no frame waits for the disk.
    SaveFolder folder = OpenSaveFolder(s.saveDir);
    s.store = std::move(folder.store);
    s.analytics = std::move(folder.analytics);
  }
  if (o.capture || !opener) {
    auto noted = std::make_unique<RecordingAppServices>();
    // Taken before the move empties `noted`; the object itself stays put on the heap, so the
    // pointer also survives moving the GameServices.
    s.notedApp = noted.get();
    s.app = std::move(noted);
  } else {
    s.app = std::move(opener);
  }
  if (o.capture)
    s.haptics = std::make_unique<NoHaptics>();
  else
    s.haptics = std::move(device);
  return s;
}

BootServices GameServices::boot(Analytics* sink) const {
  // The pointers are borrowed, so this GameServices must outlive whatever uses them; haptics may
  // be null.
  return {store.get(), sink ? sink : analytics.get(), app.get(), haptics.get()};
}

}  // namespace hue
