// The switch for anti-aliased drawing ("GDIPlus" / "UseGDIPlus").
//
// The key is read once per process from the product settings (Env
// "Tarnwell") and from the program's own settings (Profile without a name),
// each with the default 1; the drawing is off only when both are 0. The first
// use starts the drawing engine, which stays up until the program exits.
#pragma once

bool GdiPlusEnabled();
// The two reads (default 1).
int ReadUseGdiPlusEnv();
int ReadUseGdiPlusProfile();
// Starts the engine under the process-wide GDI+ lock; true when it runs.
bool StartGdiPlus();
// The decision itself: off only when both values are 0.
bool GdiPlusSwitchOn(int envValue, int profileValue);

// Owns the started engine; its destructor shuts it down (program exit).
class UseGdiPlus {
 public:
  virtual ~UseGdiPlus();
};

// Whether the engine is started (token held).
bool GdiPlusStarted();

// Forgets the values read and the engine object, so the next GdiPlusEnabled
// reads again (tests).
void ResetGdiPlusSwitch();
// Takes these values as if read from the settings (tests).
void SetGdiPlusSwitchValues(int envValue, int profileValue);
