// The tool set's place in the registry (the UTF-16 build only), and what the
// settings store needs to know of the application object.
//
// Under the current user:
//   Software\Tarnwell                 default value: the registry base;
//                                     "RegKey_Base は": the base in use
//   Software\<base>\Tarnwell          "IniFullBase": the settings base folder
//   Software\<base>\Tarnwell\FileWait "Wait_MaxCount_sec" (DWORD, default 10)
//   Software\<app registry key>\<profile name>\<section>: the settings store
//                                     in registry mode
#pragma once
#include "lib/text/text.h"

#if !TW_NARROW
#include <cstdint>

// The product family name "Tarnwell".
Text GetProductFamily();
// "Tarnwell".
Text GetDefaultRegKeyBase();
// The registry base: the default value of Software\Tarnwell when set, else
// the default; written back as "RegKey_Base は".
Text GetRegKeyBaseValue();
// GetRegKeyBaseValue, read once a run.
Text GetRegKeyBase();
// Software\<registry base>\<product family>\ (with the trailing backslash).
Text GetProductRegKey();
// How long an open for reading waits for a file that another program holds:
// "Wait_MaxCount_sec" under GetProductRegKey() + "FileWait", default 10.
uint32_t GetFileWaitSeconds();

// What the settings store asks of the application object. The program sets
// it once at start-up; without it the store works as in a program that has
// no application object.
struct ProfileApp {
  Text profileName;          // the application's profile name
  Text registryKey;          // empty: settings live in INI files
  bool hasMainWindow = false;
};
// nullptr: no application object. The object must outlive its use.
void SetProfileApp(const ProfileApp* app);
const ProfileApp* GetProfileApp();

// Software\<application registry key>\<profile name>\<section>; without an
// application object the section alone.
Text GetRegKeyPath(const Text& profileName, const Text& section);

// Forgets the registry base read this run (tests).
void ResetRegKeyBaseForTest();
#endif
