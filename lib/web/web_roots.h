// Where a generated page's web site begins, and where its scripts come from.
//
// The web root of a path is the configured output root ("FilePath" /
// "htm_out_root" of the product-wide settings, wide build only) or else the
// deepest folder of the path named like a web or sync folder ("www", "web",
// "public", "dropbox", "tarnwell.tmp", ...); the site root is the web root
// plus the first folder below it. Paths come back with kPathSep.
//
//   FindWebRoot(TX("/home/u/WWW/site/a/page.htm"))  -> "/home/u/WWW"
//   GetSiteRoot(TX("/home/u/WWW/site/a/page.htm"))  -> "/home/u/WWW/site"
//   GetUrlScheme() + GetScriptServer()               -> "https://scripts.tarnwell.example"
#pragma once
#include "lib/text/text.h"

// The web root, or empty for an empty path. Without a known folder name the
// path's first part: the drive, "/" for an absolute path, the first folder of
// a relative one.
Text FindWebRoot(const Text& path);
// The web root and the first folder of the path below it; the web root alone
// when the path does not lie below it.
Text GetSiteRoot(const Text& path);
// The configured output root; always empty in the narrow build.
Text GetHtmOutRoot();
// Preference "http___2019_10", default "https:".
Text GetUrlScheme();
// The script host of a deployment that has not configured one: a reserved
// example name, which users replace through "server_2019_10" (pages written
// with it name a host that serves nothing).
Text DefaultScriptServer();
// Preference "server_2019_10", default DefaultScriptServer().
Text GetScriptServer();

#if !TW_NARROW
// Drops the output-root settings object (tests).
void ResetHtmOutRootForTest();
#endif
