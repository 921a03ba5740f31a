#pragma once
// The services a program of the game runs on, made one way for every front end: the
// player's own run keeps its record and analytics queue in the save folder; a run with
// development options plays on a record in memory; a capture keeps nothing, sends
// nothing, opens nothing and buzzes nothing, so the same command gives the same picture.
#include <filesystem>
#include <memory>
#include <string>

#include "game/Boot.h"
#include "game/DevOptions.h"

namespace hue {

class Analytics;
class AppServices;
class Haptics;
class KeyValueStore;
class RecordingAppServices;

struct ServicesOptions {
  std::string saveDir;   // the record's folder; empty: the user's data folder
  DevOptions dev;        // any set: a record in memory, started where they say
  bool capture = false;  // a picture of a run: a record in memory, nothing kept or opened
};

struct GameServices {
  GameServices();
  ~GameServices();
  GameServices(GameServices&&) noexcept;
  GameServices& operator=(GameServices&&) noexcept;

  std::unique_ptr<KeyValueStore> store;
  std::unique_ptr<Analytics> analytics;
  std::unique_ptr<AppServices> app;
  std::unique_ptr<Haptics> haptics;          // null: no vibration
  RecordingAppServices* notedApp = nullptr;  // `app`, where it only notes the addresses
  std::filesystem::path saveDir;             // where the record lives, when it is kept on disk
  bool inMemory = false;                     // the record is kept in memory only

  // `device` buzzes the player's runs and `opener` opens the addresses they ask for; a
  // capture buzzes nothing and opens nothing. Either may be null: no vibration, and
  // addresses only noted (the headless runner).
  static GameServices Make(const ServicesOptions& options, std::unique_ptr<Haptics> device = nullptr,
                           std::unique_ptr<AppServices> opener = nullptr);
  // For GameBoot::Load; `analytics` stands in for the own sink where given (a counting wrapper).
  BootServices boot(Analytics* analytics = nullptr) const;
};

}  // namespace hue
