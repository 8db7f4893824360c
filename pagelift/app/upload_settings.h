// The upload settings and the result address.
//
// Uploads are configured by their own INI file, "Sendrel.ini" in the
// library's settings folder, section "Preference_202103". Every getter reads
// the file again, so a change takes effect at the next upload:
//
//   [Preference_202103]
//   server=www.example.org:8080      host, optionally ":" and a port
//   php_fn=/up/send.php?User=kim     path of the receiving script
//   open_http=https                  scheme of the upload and of the address
//   up_max_file_size=10M             largest file, 1 to 32 (MiB)
//   name_to_7bit=1                   "1": files go up under 7-bit safe names
//
//   GetResultUrl()  -> "https://www.example.org:8080/up/kim/"
#pragma once
#include <cstdint>

#include "lib/text/text.h"

// The section of the upload INI.
constexpr Char kUploadSection[] = u"Preference_202103";
// The script path the dialog writes on first start.
constexpr Char kFirstScriptPath[] = u"/Test/upload/up.php";

// <library settings folder>/Sendrel.ini
Text GetUploadIniPath();
// The key's value in the upload section (ReadIniValue), or def.
Text GetUploadSetting(const Text& key, const Text& def);

// The server host of an installation that has not configured one: a
// reserved example name, which users replace through "server".
Text DefaultUploadServer();

// "server"; an empty value gives DefaultUploadServer().
Text GetServer();
// "php_fn"; an empty value gives "/Tarnwell/upload/share/upload.php".
Text GetScriptPath();
// "open_http", default "https" (an empty value stays empty).
Text GetOpenHttp();
// "self_certificate", default "" (certificates are checked whatever it holds).
Text GetSelfCertificate();
// "path_link_html", default "".
Text GetPathLinkHtml();
// "name_to_7bit", default "1".
Text GetNameTo7bit();
// "Debug", default "": non-empty writes a copy of every request body.
Text GetUploadDebug();

// "up_max_file_size" (empty gives "10M") read as a count of MiB: its leading
// number, of which only the low 16 bits count, kept within 1..32; in bytes.
uint32_t GetMaxUploadSize();
// The leading decimal number of the text as the C library's wcstoul reads
// it with a 32-bit unsigned long: blanks, a sign, digits; 0 without digits,
// 0xFFFFFFFF on overflow, a minus sign wraps.
uint32_t ReadUnsigned32(const Text& text);

// "//" + server + the script path's folder + "/" + (the text after "User="
// in the script's name, any case, or "data") + "/".
Text GetResultFolderUrl();
// "open_http" + ":" (when not empty) + GetResultFolderUrl, ending in "/".
Text GetResultUrl();

// ToSafeName of the user's logon name.
Text GetSafeUserName();
// The name itself, or GetSafeUserName() + "_index.htm" when it is empty.
Text GetIndexPageName(const Text& name);
