/*
 * Parses a multipart body that holds exactly one part. ReadSinglePartBody checks the opening
 * boundary line and reads CRLF header lines up to an empty one. It hands Content-Disposition to
 * ReadDisposition, keeps Content-Type, and takes the data up to the first CRLF boundary. Header
 * names and disposition keys are compared in lower case, and TrimBlanks strips only spaces and
 * tabs.
 */
#include "tests/support/multipart_reader.h"

#include <cctype>

namespace testsupport {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// form-data; name="a"; filename="b": a quoted value runs to the next quote.
bool ReadDisposition(std::string_view value, FormPart& out) {
  const size_t semi = value.find(';');
  out.disposition = Lower(TrimBlanks(value.substr(0, semi)));
  // With no ';' in the value, pos is npos and the loop is skipped, so a bare "form-data" succeeds
  // with an empty name.
  size_t pos = semi;
  while (pos != std::string_view::npos && pos < value.size()) {
    size_t eq = value.find('=', pos + 1);
    // Every parameter needs an '='; a trailing ';' with nothing after it fails here.
    if (eq == std::string_view::npos) return false;
    const std::string key = Lower(TrimBlanks(value.substr(pos + 1, eq - pos - 1)));
    size_t start = eq + 1;
    while (start < value.size() && value[start] == ' ') ++start;
    std::string param;
    if (start < value.size() && value[start] == '"') {
      const size_t close = value.find('"', start + 1);
      if (close == std::string_view::npos) return false;
      param = std::string(value.substr(start + 1, close - start - 1));
      // After the closing quote only blanks may come before the next ';' or the end, so name="a"x
      // fails.
      pos = value.find(';', close);
      if (TrimBlanks(value.substr(close + 1, pos == std::string_view::npos ? std::string_view::npos
                                                                          : pos - close - 1))
              .size() != 0)
        return false;
    } else {
      pos = value.find(';', start);
      param = std::string(TrimBlanks(value.substr(start, pos == std::string_view::npos ? std::string_view::npos
                                                                                      : pos - start)));
    }
    // Unknown keys are ignored, and a repeated key overwrites the earlier one, so the last name
    // wins.
    if (key == "name") out.name = param;
    else if (key == "filename") out.fileName = param;
  }
  return true;
}

}  // namespace

bool ReadSinglePartBody(std::string_view body, std::string_view boundary, FormPart& out) {
  // out is reset first, but a false return may still leave some of its fields filled.
  out = FormPart();
  if (boundary.empty()) return false;
  const std::string opening = "--" + std::string(boundary) + "\r\n";
  if (body.substr(0, opening.size()) != opening) return false;
  size_t pos = opening.size();
  for (;;) {
    const size_t end = body.find("\r\n", pos);
    if (end == std::string_view::npos) return false;
    const std::string_view line = body.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string key = Lower(TrimBlanks(line.substr(0, colon)));
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (key == "content-disposition" && !ReadDisposition(value, out)) return false;
    if (key == "content-type") out.contentType = std::string(value);
  }
  const std::string delimiter = "\r\n--" + std::string(boundary);
  const size_t at = body.find(delimiter, pos);
  if (at == std::string_view::npos) return false;
  out.data = std::string(body.substr(pos, at - pos));
  // The data ends at the first delimiter even if more text follows, and the body must then end
  // with exactly "--" CRLF, with no epilogue.
  return body.substr(at + delimiter.size()) == "--\r\n";
}

}  // namespace testsupport
