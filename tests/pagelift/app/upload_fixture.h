// What the upload tests share: a scratch folder with the upload INI's place,
// the receiving script on a free port of 127.0.0.1, certificates made for the
// test, and small file helpers.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/text/encoding.h"
#include "pagelift/app/upload_request.h"
#include "tests/support/child_process.h"
#include "tests/support/env_var.h"
#include "tests/support/scratch.h"
#include "tests/support/whole_file.h"

namespace uploadtest {

namespace fs = std::filesystem;

inline Text T(const std::string& utf8) { return FromUtf8(utf8); }
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

inline std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// node web/receive_upload.js on a free port, storing into root.
class ReceivingServer {
 public:
  ReceivingServer(const fs::path& root, const std::string& script, const std::string& cert = "",
                  const std::string& key = "") {
    fs::create_directories(root);
    std::vector<std::string> argv = {TW_NODE, std::string(TW_SOURCE_DIR) + "/web/receive_upload.js",
                                     "--root", root.string(), "--port", "0", "--script", script};
    if (!cert.empty()) argv.insert(argv.end(), {"--cert", cert, "--key", key});
    process_ = std::make_unique<testsupport::ChildProcess>(argv);
    const std::string line = process_->ReadLine(20000);
    const size_t colon = line.rfind(':');
    const size_t slash = line.find('/', colon);
    if (line.rfind("receive upload: ", 0) == 0 && colon != std::string::npos && slash != std::string::npos)
      port_ = std::stoi(line.substr(colon + 1, slash - colon - 1));
  }
  int port() const { return port_; }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  void Stop() { process_->Stop(); }

 private:
  std::unique_ptr<testsupport::ChildProcess> process_;
  int port_ = 0;
};

// A proxy for plain http on 127.0.0.1 that stands for the network while it
// lives (http_proxy points at it): a request for an address without a port
// (port 80) goes on to the receiving server at target; any other gets its
// connection closed without an answer, as a server that is not there.
class PortDropProxy {
 public:
  explicit PortDropProxy(int target)
      : process_({TW_NODE, "-e",
                  "const http=require('http');const target=+process.argv[1];"
                  "const s=http.createServer((req,res)=>{const u=new URL(req.url);"
                  "if(u.port!==''){req.socket.destroy();return;}"
                  "const f=http.request({host:'127.0.0.1',port:target,method:req.method,path:u.pathname+u.search,"
                  "headers:req.headers},r=>{res.writeHead(r.statusCode,r.headers);r.pipe(res);});"
                  "f.on('error',()=>req.socket.destroy());req.pipe(f);});"
                  "s.listen(0,'127.0.0.1',()=>console.log(s.address().port));",
                  std::to_string(target)}) {
    port_ = std::atoi(process_.ReadLine(20000).c_str());
    address_ = "http://127.0.0.1:" + std::to_string(port_);
    proxy_ = std::make_unique<testsupport::EnvVar>("http_proxy", address_.c_str());
  }
  int port() const { return port_; }

 private:
  testsupport::ChildProcess process_;
  int port_ = 0;
  std::string address_;
  testsupport::EnvVar noProxy_{"no_proxy", nullptr}, noProxyUpper_{"NO_PROXY", nullptr};
  std::unique_ptr<testsupport::EnvVar> proxy_;
};

// A CA and two server certificates signed by it: one for 127.0.0.1, one for
// another host name only.
struct Certificates {
  std::string ca, cert, key, otherCert, otherKey;
  bool made = false;
};

inline Certificates MakeCertificates(const fs::path& dir) {
  fs::create_directories(dir);
  Certificates c;
  c.ca = (dir / "ca.crt").string();
  c.cert = (dir / "server.crt").string();
  c.key = (dir / "server.key").string();
  c.otherCert = (dir / "other.crt").string();
  c.otherKey = (dir / "other.key").string();
  const std::string caKey = (dir / "ca.key").string();
  auto run = [](std::vector<std::string> argv) {
    argv.insert(argv.begin(), TW_OPENSSL);
    return testsupport::RunProgram(argv) == 0;
  };
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  auto request = [&](const std::string& key, const std::string& csr, const std::string& cn) {
    std::vector<std::string> argv = {"req", "-new"};
    argv.insert(argv.end(), ec.begin(), ec.end());
    argv.insert(argv.end(), {"-keyout", key, "-out", csr, "-subj", "/CN=" + cn});
    return run(argv);
  };
  auto sign = [&](const std::string& csr, const std::string& cert, const std::string& names) {
    const std::string ext = csr + ".ext";
    WriteFile(ext, "subjectAltName=" + names + "\n");
    return run({"x509", "-req", "-in", csr, "-CA", c.ca, "-CAkey", caKey, "-CAcreateserial", "-days", "2",
                "-out", cert, "-extfile", ext});
  };
  std::vector<std::string> caArgv = {"req", "-x509"};
  caArgv.insert(caArgv.end(), ec.begin(), ec.end());
  caArgv.insert(caArgv.end(), {"-keyout", caKey, "-out", c.ca, "-days", "2", "-subj", "/CN=Tarnwell test CA"});
  const std::string csr = (dir / "server.csr").string(), otherCsr = (dir / "other.csr").string();
  c.made = run(caArgv) && request(c.key, csr, "127.0.0.1") && sign(csr, c.cert, "IP:127.0.0.1,DNS:localhost") &&
           request(c.otherKey, otherCsr, "other.example") && sign(otherCsr, c.otherCert, "DNS:other.example");
  return c;
}

// A scratch folder (TMPDIR, common documents) per test; the upload INI is
// written with Ini(); requests go straight to 127.0.0.1 and give up quickly.
class UploadTest : public ::testing::Test {
 protected:
  testsupport::Scratch scratch;
  testsupport::EnvVar noProxy{"no_proxy", "*"};
  testsupport::EnvVar caFile{"TARNWELL_CA_FILE", nullptr};

  void SetUp() override { SetUploadLimits({5, 5}); }
  void TearDown() override { SetUploadLimits(plat::HttpLimits()); }

  fs::path Path(const std::string& rel) const { return fs::path(scratch.Join(rel)); }
  // The upload INI's section with these lines ("key=value").
  void Ini(const std::vector<std::string>& lines) const {
    std::string text = "[Preference_202103]\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    scratch.Write("docs/Temp/Tarnwell/_Setting/Sendrel.ini", text);
  }
  // A file under the scratch folder with these bytes; its library path.
  Text Make(const std::string& rel, const std::string& bytes) const {
    WriteFile(Path(rel), bytes);
    return T(Path(rel).string());
  }
};

}  // namespace uploadtest
