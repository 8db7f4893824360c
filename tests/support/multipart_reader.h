// A reader of multipart/form-data bodies of one part, written apart from the
// upload code so that tests and the fuzz target can check what that code
// builds: the opening boundary line, header lines up to an empty line, the
// data up to the first CRLF "--" boundary, then "--" CRLF and the end.
//
//   testsupport::FormPart part;
//   ASSERT_TRUE(testsupport::ReadSinglePartBody(body, boundary, part));
#pragma once
#include <string>
#include <string_view>

namespace testsupport {

struct FormPart {
  std::string disposition;  // "form-data"
  std::string name;         // the name parameter
  std::string fileName;     // the filename parameter, as sent
  std::string contentType;
  std::string data;
};

// False when the body is not exactly one well-formed part.
bool ReadSinglePartBody(std::string_view body, std::string_view boundary, FormPart& out);

}  // namespace testsupport
