#include "pagelift/app/upload_request.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "lib/files/paths.h"
#include "lib/text/strings.h"
#include "pagelift/app/multipart.h"
#include "platform/clock.h"
#include "tests/pagelift/app/upload_fixture.h"

namespace {

using testing::HasSubstr;
using uploadtest::fs::path;
using uploadtest::T;
using uploadtest::U8;

class UploadRequestTest : public uploadtest::UploadTest {};

TEST_F(UploadRequestTest, TargetOfSchemeAndServer) {
  struct Case {
    const char* scheme;
    const char* server;
    bool secure;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"https", "h:8080", true, "h", 8080},   // a secure request to 8080
      {"http", "h:8080", false, "h", 8080},
      {"http", "h", false, "h", 0},           // 0: the default port 80
      {"https", "h", true, "h", 443},
      {"http", "h:443", true, "h", 443},      // port 443 is secure whatever the scheme
      {"HTTPS", "h", true, "h", 443},         // the scheme in any letter case
      {"Https", "h:80", true, "h", 80},
      {"ftp", "h", false, "h", 0},
      {"", "h", false, "h", 0},
      {"http", "h:99999", false, "h", 34463}, // cut to 16 bits
      {"http", "h:x", false, "h", 0},
      {"http", "h: 81", false, "h", 81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + " " + c.server);
    const UploadTarget t = ResolveUploadTarget(T(c.scheme), T(c.server));
    EXPECT_EQ(t.secure, c.secure);
    EXPECT_EQ(t.host, T(c.host));
    EXPECT_EQ(t.port, c.port);
  }
}

// The attempts for one file; after a secure first attempt the fallbacks stay
// https, so a file never goes out unencrypted after a failed secure post.
TEST_F(UploadRequestTest, AttemptsNeverFallBackFromSecureToPlain) {
  struct Case {
    std::vector<std::string> ini;
    const char* scheme;
    const char* server;
    std::vector<std::pair<std::string, std::string>> attempts;
  } cases[] = {
      {{}, "https", "h:8080", {{"https", "h:8080"}, {"https", "h:8080"}, {"https", "h"}}},
      {{}, "HTTPS", "h", {{"HTTPS", "h"}, {"https", "h"}, {"https", "h"}}},
      {{}, "http", "h:8080", {{"http", "h:8080"}, {"http", "h:8080"}, {"http", "h"}}},
      {{}, "http", "h:443", {{"http", "h:443"}, {"https", "h:443"}, {"https", "h"}}},
      {{}, "", "h", {{"", "h"}, {"https", "h"}, {"https", "h"}}},  // "open_http" defaults to https
      {{"open_http=http"}, "", "h:81", {{"", "h:81"}, {"http", "h:81"}, {"http", "h"}}},
      {{"open_http="}, "", "h", {{"", "h"}, {"http", "h"}, {"http", "h"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + " " + c.server);
    Ini(c.ini);
    std::vector<std::pair<std::string, std::string>> got;
    for (const UploadAttempt& a : UploadAttempts(T(c.scheme), T(c.server)))
      got.emplace_back(TextToUtf8(a.scheme), TextToUtf8(a.server));
    EXPECT_EQ(got, c.attempts);
  }
}

// The address an attempt goes to; the last attempt's differs from the first's
// only when the server text names a port other than the scheme's own.
TEST_F(UploadRequestTest, OriginOfEachAttempt) {
  struct Case {
    const char* scheme;
    const char* server;
    std::vector<std::string> origins;
  } cases[] = {
      {"https", "h:8080", {"https://h:8080", "https://h:8080", "https://h"}},
      {"http", "h:8080", {"http://h:8080", "http://h:8080", "http://h"}},
      {"https", "h:80", {"https://h:80", "https://h:80", "https://h"}},
      {"http", "h", {"http://h", "http://h", "http://h"}},
      {"http", "h:80", {"http://h", "http://h", "http://h"}},
      {"https", "h:443", {"https://h", "https://h", "https://h"}},
      {"http", "h:443", {"https://h", "https://h", "https://h"}},  // 443 is secure
      {"HTTPS", "h", {"https://h", "https://h", "https://h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + " " + c.server);
    std::vector<std::string> got;
    for (const UploadAttempt& a : UploadAttempts(T(c.scheme), T(c.server)))
      got.push_back(TextToUtf8(AttemptOrigin(a.scheme, a.server)));
    EXPECT_EQ(got, c.origins);
  }
}

TEST_F(UploadRequestTest, ScriptPathBecomesAnEncodedRequestTarget) {
  struct Case {
    std::string path;
    std::string target;
  } cases[] = {
      {"/Test/upload/up.php", "/Test/upload/up.php"},
      {"/up/send.php?User=kim&x=1", "/up/send.php?User=kim&x=1"},
      {"up.php", "/up.php"},
      {"", "/"},
      {"/a b/" + U8(u8"ü") + ".php", "/a%20b/%C3%BC.php"},
      {"/a%20b.php", "/a%20b.php"},
      {"/x.php#frag", "/x.php%23frag"},
      {"/x\r\nHost: evil.php", "/x%0D%0AHost:%20evil.php"},
      {"/a\\b.php", "/a%5Cb.php"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(EncodeRequestTarget(T(c.path)), c.target);
  }
}

TEST_F(UploadRequestTest, AgentTextNamesTheProgramAndStaysOneLine) {
  EXPECT_EQ(TextInBrackets(T("6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm))")), T("Debian GNU/Linux 12 (bookworm)"));
  EXPECT_EQ(TextInBrackets(T("a (b) (c)")), T("b"));
  EXPECT_EQ(TextInBrackets(T("no brackets")), T(""));
  EXPECT_EQ(TextInBrackets(T("(unclosed")), T(""));
  const std::string agent = MakeAgentText();
  EXPECT_EQ(agent.rfind("pagelift.EXE Windows NT ", 0), 0u) << agent;
  for (char c : agent) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << agent;
}

// ---- Transfers to the receiving script ----

class UploadTransferTest : public uploadtest::UploadTest {
 protected:
  const std::string script = "/up/send.php";
  path root() const { return Path("served"); }
  std::string Served(const std::string& name) const { return testsupport::ReadWholeFile(root() / name); }
};

TEST_F(UploadTransferTest, HttpStoresEveryByteUnderTheFileName) {
  uploadtest::ReceivingServer server(root(), script);
  ASSERT_GT(server.port(), 0);
  struct File {
    std::string name;
    std::string bytes;
    std::string stored;  // the name on the server
  } files[] = {
      {"random.bin", uploadtest::RandomBytes(300000, 1), "random.bin"},
      {"empty.txt", "", "empty.txt"},
      {U8(u8"写真 1.png"), uploadtest::RandomBytes(1000, 2), U8(u8"写真 1.png")},
      {"a\"b.txt", "quote", "a%22b.txt"},
      {"crlf.bin", "\r\n--" + std::string(70, '-') + "\r\n", "crlf.bin"},
  };
  TextList paths;
  for (const File& f : files) paths.push_back(Make("up/" + f.name, f.bytes));
  paths.push_back(T(scratch.Join("up/missing.bin")));  // skipped

  testing::internal::CaptureStdout();
  const UploadResult result = UploadFiles(paths, T("http"), T(server.server()), T(script));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.notDelivered.empty());
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Served(f.stored), f.bytes);
    EXPECT_THAT(out, HasSubstr("127.0.0.1\t" + std::to_string(server.port()) + "\t" + script + "\t" + f.name + "\n"));
  }
  EXPECT_FALSE(uploadtest::fs::exists(root() / "missing.bin"));
}

TEST_F(UploadTransferTest, HttpsWithTheTestAuthority) {
  const uploadtest::Certificates certs = uploadtest::MakeCertificates(Path("certs"));
  ASSERT_TRUE(certs.made);
  uploadtest::ReceivingServer server(root(), script, certs.cert, certs.key);
  ASSERT_GT(server.port(), 0);
  testsupport::EnvVar ca("TARNWELL_CA_FILE", certs.ca.c_str());
  const std::string bytes = uploadtest::RandomBytes(200000, 3), jp = U8(u8"秘密の写真.png");
  const TextList files = {Make("up/secure.bin", bytes), Make("up/" + jp, "jp")};
  testing::internal::CaptureStdout();
  EXPECT_TRUE(UploadFiles(files, T("HTTPS"), T(server.server()), T(script)).ok);  // the scheme in capitals
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Served("secure.bin"), bytes);
  EXPECT_EQ(Served(jp), "jp");

  // A 307 keeps a secure post secure: to https it is followed, to plain http not.
  const std::string plain = "http://" + server.server() + script;
  struct Case {
    std::string query;
    bool delivered;
  } cases[] = {{"?redirect=307", true}, {"?redirect=307&to=" + plain, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    uploadtest::fs::remove(root() / "secure.bin");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(PostFile(T("https"), T(server.server()), T(script + c.query), files[0]).delivered(), c.delivered);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(uploadtest::fs::exists(root() / "secure.bin"), c.delivered);
    EXPECT_EQ(err, c.delivered ? ""
                               : "HTTP/1.1 307 Temporary Redirect: redirect to " + plain + " not followed (not https)\n");
  }
}

// A certificate the client cannot trust, or one for another host, fails every
// attempt; the retries stay secure (the last goes to 443, never to plain 80).
TEST_F(UploadTransferTest, BadCertificateFailsWithoutPlainFallback) {
  const uploadtest::Certificates certs = uploadtest::MakeCertificates(Path("certs"));
  ASSERT_TRUE(certs.made);
  struct Case {
    const char* what;
    std::string cert, key;
    bool withCa;
  } cases[] = {
      {"unknown authority", certs.cert, certs.key, false},
      {"other host name", certs.otherCert, certs.otherKey, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uploadtest::ReceivingServer server(root(), script, c.cert, c.key);
    ASSERT_GT(server.port(), 0);
    testsupport::EnvVar ca("TARNWELL_CA_FILE", c.withCa ? certs.ca.c_str() : nullptr);
    const Text file = Make("up/secret.bin", "secret");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const UploadResult result = UploadFiles({file}, T("https"), T(server.server()), T(script));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.unreachable, T(server.server()));  // no attempt got an answer
    EXPECT_EQ(result.notDelivered, TextList{T("secret.bin")});
    EXPECT_THAT(err, HasSubstr(TextToUtf8(result.why)));
    EXPECT_FALSE(uploadtest::fs::exists(root() / "secret.bin"));
    const std::string port = std::to_string(server.port());
    EXPECT_THAT(out, HasSubstr("127.0.0.1\t" + port + "\t" + script + "\tsecret.bin\n127.0.0.1\t" + port + "\t"));
    EXPECT_THAT(out, HasSubstr("127.0.0.1\t443\t" + script + "\tsecret.bin\n"));
    EXPECT_THAT(out, testing::Not(HasSubstr("127.0.0.1\t0\t")));
    EXPECT_THAT(err, testing::Not(testing::IsEmpty()));
  }
}

TEST_F(UploadTransferTest, ServerDownFailsWithTheReasonOnTheErrorStream) {
  int port = 0;
  {
    uploadtest::ReceivingServer gone(root(), script);
    port = gone.port();
  }
  ASSERT_GT(port, 0);
  const Text file = Make("up/a.bin", "a");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const PostResult post = PostFile(T("http"), T("127.0.0.1:" + std::to_string(port)), T(script), file);
  EXPECT_EQ(post.outcome, PostOutcome::kUnreachable);
  EXPECT_THAT(post.why, HasSubstr("onnect"));
  // Each record is a line, the failed attempt's too.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "127.0.0.1\t" + std::to_string(port) + "\t" + script +
                                                         "\ta.bin\n127.0.0.1\t" + std::to_string(port) + "\t\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), post.why + "\n");

  // Over all the attempts of an upload, two lines each.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const Text down = T("127.0.0.1:" + std::to_string(port));
  EXPECT_FALSE(UploadFiles({file, Make("up/b.bin", "b")}, T("http"), down, T(script)).ok);
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  for (size_t at = 0, end; at <= out.size(); at = end + 1) {
    end = std::min(out.find('\n', at), out.size());
    lines.push_back(out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 7u) << out;  // three attempts for a.bin, b.bin not tried
  EXPECT_EQ(lines.back(), "");
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_THAT(lines[i], testing::MatchesRegex("127\\.0\\.0\\.1\t[0-9]+\t" +
                                                (i % 2 ? std::string() : script + "\ta\\.bin")));
}

// Every attempt but the last fails (the server text's port has no server);
// the last one, to the server without its port, delivers: each file says on
// the error stream which address received it, and so does the result.
TEST_F(UploadTransferTest, FilesReceivedWithoutThePortSayWhere) {
  uploadtest::ReceivingServer server(root(), script);
  ASSERT_GT(server.port(), 0);
  uploadtest::PortDropProxy network(server.port());
  ASSERT_GT(network.port(), 0);
  const TextList files = {Make("up/a.bin", "a"), Make("up/b.bin", "b")};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const UploadResult result = UploadFiles(files, T("http"), T("127.0.0.1:8080"), T(script));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(Served("a.bin"), "a");
  EXPECT_EQ(Served("b.bin"), "b");
  EXPECT_THAT(out, HasSubstr("127.0.0.1\t0\t" + script + "\ta.bin\n"));
  EXPECT_EQ(result.receivedBy, T("http://127.0.0.1"));
  EXPECT_EQ(result.receivedThere, (TextList{T("a.bin"), T("b.bin")}));
  for (const char* name : {"a.bin", "b.bin"})
    EXPECT_THAT(err, HasSubstr(std::string(name) + ": received by http://127.0.0.1, the server without its port, "
                                                   "not by http://127.0.0.1:8080\n"));

  // Delivered by the first attempt: nothing to say.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const UploadResult direct = UploadFiles(files, T("http"), T("127.0.0.1"), T(script));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(direct.ok);
  EXPECT_TRUE(direct.receivedThere.empty());
  EXPECT_EQ(direct.receivedBy, T(""));
}

// Only a 2xx answer delivers a file: a 500 (the server cannot store it) or a
// 404 (wrong script) prints the status line and fails, and so do the fallbacks.
TEST_F(UploadTransferTest, StatusOtherThan2xxFails) {
  uploadtest::ReceivingServer server(root(), script);
  ASSERT_GT(server.port(), 0);
  uploadtest::fs::create_directories(root() / "blocked.bin");  // cannot be replaced by a file
  const Text blocked = Make("up/blocked.bin", "data");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const PostResult post = PostFile(T("http"), T(server.server()), T(script), blocked);
  EXPECT_EQ(post.outcome, PostOutcome::kRefused);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "HTTP/1.1 500 Internal Server Error\n");

  // The files from the one that failed on are not delivered; the server was reached.
  const Text fine = Make("up/fine.bin", "fine"), later = Make("up/later.bin", "later");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const UploadResult result = UploadFiles({fine, later}, T("http"), T(server.server()), T("/wrong.php"));
  testing::internal::GetCapturedStdout();
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("HTTP/1.1 404 Not Found\n"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.notDelivered, (TextList{T("fine.bin"), T("later.bin")}));
  EXPECT_EQ(result.unreachable, T(""));
  EXPECT_EQ(result.why, T("HTTP/1.1 404 Not Found"));
  EXPECT_FALSE(uploadtest::fs::exists(root() / "fine.bin"));
}

// A redirect answer delivers nothing: 301, 302 and 303 would turn the POST
// into a GET of another page (a result page, a sign-in page) whose 200 says
// nothing of the file, so they fail with their status and target. 307 and 308
// repeat the POST with its body: followed to the same host, up to five in a
// row; to another host name (localhost for 127.0.0.1) not.
TEST_F(UploadTransferTest, OnlyTheAnswerToThePostItselfDelivers) {
  uploadtest::ReceivingServer server(root(), script);
  ASSERT_GT(server.port(), 0);
  const std::string address = "http://" + server.server();
  uploadtest::WriteFile(root() / "signin.htm", "<p>please sign in</p>");  // a page that answers 200
  const std::string page = "/up/data/signin.htm";
  ASSERT_EQ(testsupport::RunProgram({TW_NODE, "-e",
                                     "require('http').get('" + address + page +
                                         "',r=>process.exit(r.statusCode===200?0:1))"}),
            0);
  // n redirects of 307, each pointing at the next, then the script itself.
  std::function<std::string(int)> chain = [&](int n) {
    if (n == 0) return script;
    std::string to;
    for (char c : chain(n - 1)) {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') to += c;
      else to += "%" + std::string(1, "0123456789ABCDEF"[(c >> 4) & 15]) + "0123456789ABCDEF"[c & 15];
    }
    return script + "?redirect=307&to=" + to;
  };
  const std::string other = "http://localhost:" + std::to_string(server.port()) + script;
  struct Case {
    std::string query;
    bool delivered;
    std::string err;
  } cases[] = {
      {"?redirect=302&to=" + page, false,
       "HTTP/1.1 302 Found: redirect to " + address + page + " not followed\n"},
      {"?redirect=303&to=" + page, false,
       "HTTP/1.1 303 See Other: redirect to " + address + page + " not followed\n"},
      {"?redirect=301&to=" + page, false,
       "HTTP/1.1 301 Moved Permanently: redirect to " + address + page + " not followed\n"},
      {"?redirect=302", false, "HTTP/1.1 302 Found: redirect to " + address + script + " not followed\n"},
      {"?redirect=307", true, ""},
      {"?redirect=308", true, ""},
      {chain(5).substr(script.size()), true, ""},
      {chain(6).substr(script.size()), false,
       "HTTP/1.1 307 Temporary Redirect: redirect to " + address + script +
           " not followed (more than 5 redirects)\n"},
      {"?redirect=307&to=" + other, false,
       "HTTP/1.1 307 Temporary Redirect: redirect to " + other + " not followed (another host)\n"},
      {"?redirect=308&to=ftp://127.0.0.1/x", false,
       "HTTP/1.1 308 Permanent Redirect: redirect to ftp://127.0.0.1/x not followed (not http or https)\n"},
  };
  const Text file = Make("up/a.bin", uploadtest::RandomBytes(50000, 7));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    uploadtest::fs::remove(root() / "a.bin");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const PostResult post = PostFile(T("http"), T(server.server()), T(script + c.query), file);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(post.delivered(), c.delivered);
    EXPECT_EQ(err, c.err);
    if (c.delivered) {
      EXPECT_EQ(Served("a.bin"), testsupport::ReadWholeFile(TextToUtf8(file)));
    } else {
      EXPECT_EQ(post.outcome, PostOutcome::kRefused);
      EXPECT_EQ(post.why + "\n", c.err);
      EXPECT_FALSE(uploadtest::fs::exists(root() / "a.bin"));
    }
  }
}

// A server that takes the request and never answers, or answers a byte at a
// time (a 200 of a million bytes, a byte every 200 ms): the request gives up
// once less than the least rate (here 100 bytes a second) moved over the
// window (here 3 seconds). A slow answer above that rate is delivered.
// The request's own bytes go out at once: whether the first window judged
// still holds them depends on when the transfer is next looked at, so the
// silent server's timeout says either that nothing moved or that those few
// bytes did.
TEST_F(UploadTransferTest, StalledOrTricklingAnswersTimeOut) {
  struct Case {
    const char* mode;
    PostOutcome outcome;
    std::string err;  // a regular expression of the whole error stream
  } cases[] = {
      {"silent", PostOutcome::kUnreachable,
       "timed out: (nothing moved for 3 seconds|[0-9]{1,3} bytes moved in 3 seconds, fewer than 300)\n"},
      {"trickle", PostOutcome::kUnreachable, "timed out: [0-9]+ bytes moved in 3 seconds, fewer than 300\n"},
      {"slow", PostOutcome::kDelivered, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Answers once the request's body is in; the trickle ends after 20 s.
    testsupport::ChildProcess answering(
        {TW_NODE, "-e",
         "const mode=process.argv[1];"
         "const s=require('net').createServer(c=>{let got='',started=false;c.on('error',()=>{});"
         "c.on('data',d=>{got+=d.toString('latin1');"
         "if(started||mode==='silent'||!got.endsWith('--\\r\\n'))return;started=true;"
         "const slow=mode==='slow';"
         "c.write('HTTP/1.1 200 OK\\r\\nContent-Length: '+(slow?20000:1000000)+'\\r\\n\\r\\n');let n=0;"
         "const t=setInterval(()=>{if(c.destroyed||++n>(slow?20:100)){clearInterval(t);c.end();return;}"
         "c.write(slow?'x'.repeat(1000):'x');},slow?50:200);});});"
         "s.listen(0,'127.0.0.1',()=>console.log(s.address().port));",
         c.mode});
    const int port = std::atoi(answering.ReadLine(20000).c_str());
    ASSERT_GT(port, 0);
    SetUploadLimits({5, 3, 100});
    const Text file = Make("up/a.bin", "a");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(PostFile(T("http"), T("127.0.0.1:" + std::to_string(port)), T(script), file).outcome, c.outcome);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.err.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_THAT(err, testing::MatchesRegex(c.err));
    }
  }
}

// A folder or a missing file: not posted, without output. A file over the
// size limit says which and why on the error stream, and is not delivered.
TEST_F(UploadTransferTest, FilesThatCannotGoUp) {
  uploadtest::ReceivingServer server(root(), script);
  ASSERT_GT(server.port(), 0);
  plat::FakeClock clock(1699920000);  // the retries of opening a file do not sleep
  plat::ScopedClock useClock(&clock);
  Ini({"up_max_file_size=1"});
  const Text exact = Make("up/exact.bin", std::string(1048576, 'e'));
  const Text over = Make("up/over.bin", std::string(1048577, 'o'));
  uploadtest::fs::create_directories(Path("up/folder.bin"));
  const std::string tooLarge = TextToUtf8(over) + ": not uploaded, 1048577 bytes is larger than the 1048576 bytes "
                               "up_max_file_size allows\n";
  struct Case {
    Text path;
    PostOutcome outcome;
    std::string err;
  } cases[] = {
      {exact, PostOutcome::kDelivered, ""},  // a file of exactly the limit still goes
      {over, PostOutcome::kFileFailed, tooLarge},
      {T(scratch.Join("up/folder.bin")), PostOutcome::kFileFailed, ""},
      {T(scratch.Join("up/missing.bin")), PostOutcome::kFileFailed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.path));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(PostFile(T("http"), T(server.server()), T(script), c.path).outcome, c.outcome);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.err);
    if (c.outcome != PostOutcome::kDelivered) {
      EXPECT_EQ(out, "");
      EXPECT_FALSE(uploadtest::fs::exists(root() / TextToUtf8(GetFileName(c.path))));
    }
  }
  EXPECT_EQ(Served("exact.bin"), std::string(1048576, 'e'));

  // In an upload the file is refused once, and it and the files after it are
  // not delivered.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const UploadResult result = UploadFiles({exact, over, Make("up/after.bin", "a")}, T("http"), T(server.server()),
                                          T(script));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), tooLarge);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.notDelivered, (TextList{T("over.bin"), T("after.bin")}));
  EXPECT_EQ(TextToUtf8(result.why) + "\n", tooLarge);
  EXPECT_EQ(result.unreachable, T(""));

  // A file that opens but cannot be read says so.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(PostFile(T("http"), T(server.server()), T(script), T("/proc/self/mem")).outcome,
            PostOutcome::kFileFailed);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read /proc/self/mem\n");
}

// A file that holds the boundary goes up whole with the next one.
TEST_F(UploadTransferTest, FileHoldingTheBoundaryIsSentWithAnother) {
  uploadtest::ReceivingServer server(root(), script);
  ASSERT_GT(server.port(), 0);
  plat::FakeClock clock(1699920000);
  plat::ScopedClock useClock(&clock);
  uint64_t n = 0;
  SetBoundaryRandom([&] { return ++n; });
  const std::string first = MakeBoundary(BoundaryStamp(), 1, 2);
  const std::string data = "a\r\n--" + first + "--\r\n" + uploadtest::RandomBytes(100000, 5) + first;
  const Text file = Make("up/holds.bin", data);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool ok = PostFile(T("http"), T(server.server()), T(script), file).delivered();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  SetBoundaryRandom(nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Served("holds.bin"), data);
  const std::string line = "127.0.0.1\t" + std::to_string(server.port()) + "\t" + script + "\tholds.bin\n";
  EXPECT_EQ(out, line + line);
  EXPECT_EQ(err, "");
}

// A file that cannot be read ends the upload: later files are not tried.
TEST_F(UploadTransferTest, UnreadableFileStopsTheUpload) {
  uploadtest::ReceivingServer server(root(), script);
  ASSERT_GT(server.port(), 0);
  plat::FakeClock clock(1699920000);
  plat::ScopedClock useClock(&clock);
  const Text locked = Make("up/locked.bin", "locked");
  uploadtest::fs::permissions(TextToUtf8(locked), uploadtest::fs::perms::none);
  // Root reads a file without permissions, but not this one.
  const bool lockedReadable = !testsupport::ReadWholeFile(TextToUtf8(locked)).empty();
  const Text later = Make("up/later.bin", "later");
  for (const Text& unreadable : {T("/proc/self/mem"), locked}) {
    if (unreadable == locked && lockedReadable) continue;
    SCOPED_TRACE(TextToUtf8(unreadable));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const UploadResult result = UploadFiles({unreadable, later}, T("http"), T(server.server()), T(script));
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.notDelivered, (TextList{GetFileName(unreadable), T("later.bin")}));
    EXPECT_EQ(result.unreachable, T(""));
    EXPECT_EQ(err, TextToUtf8(result.why) + "\n");  // once: the fallbacks do not change the file
    EXPECT_FALSE(uploadtest::fs::exists(root() / "locked.bin"));
    EXPECT_FALSE(uploadtest::fs::exists(root() / "later.bin"));
  }
}

}  // namespace
