// An API call from a host's exit handler registered before the library's first call: the
// handler runs after every exit handler registered later, OpenSSL's own among them when
// OpenSSL registers one, and a first TLS connection made there crashed in a shut-down
// OpenSSL. A program of its own (its own main, no test framework): the process must not
// have started OpenSSL before the library does. The loopback HTTPS server runs in a child
// process; the parent calls in main, then again with a new client in the handler. With the
// argument "validate-first", the process's first call is a schema validation (Xerces-C's
// start, which starts OpenSSL through libcurl's libssh2 unless the library did first).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/c_results.h"
#include "support/tls_test_server.h"
#include "support/xml_samples.h"
#include "zerqana/api.h"
#include "zerqana/xml.h"

namespace {

pid_t server_pid = -1;
zerqana_Csr* csr = nullptr;
zerqana_ZatcaClient* client = nullptr;
constexpr const char* kCredentials = R"({"requestID":1,"binarySecurityToken":"VE9L","secret":"c2Vj"})";

bool call(const char* when) {
  auto r = zerqana_ZatcaClient_post_csr_for_ccsid(client, csr, "123456", 6);
  if (r.is_ok) {
    zerqana_CsidCompliance_destroy(r.u.value);
    return true;
  }
  std::fprintf(stderr, "%s: code %u %s\n", when, zerqana_BindingError_code(r.u.error), zqtest::message(r.u.error).c_str());
  zerqana_BindingError_destroy(r.u.error);
  return false;
}

void stop_server() {
  if (server_pid > 0) {
    kill(server_pid, SIGKILL);
    waitpid(server_pid, nullptr, 0);
  }
}

void at_exit_registered_first() {
  // A new client: a new connection, a new TLS handshake.
  zerqana_ZatcaClient_destroy(client);
  client = zqtest::new_client(2);
  const bool ok = client != nullptr && call("exit handler");
  zerqana_ZatcaClient_destroy(client);
  zerqana_Csr_destroy(csr);
  stop_server();
  _exit(ok ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  const bool validate_first = argc > 1 && std::string(argv[1]) == "validate-first";
  int fds[2];
  if (pipe(fds) != 0) return 1;
  const pid_t parent = getpid();
  server_pid = fork();
  if (server_pid < 0) return 1;
  if (server_pid == 0) {
    // Ends with the parent, whatever way the parent ends (a crash is what this test looks
    // for), and holds none of the test runner's output pipes meanwhile.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    zqtest::TlsTestServer server;
    server.start();
    server.respond(zqtest::ScriptedResponse{200, "OK", {}, kCredentials, std::nullopt, false});
    const std::string line = server.base_url() + "\n" + server.ca_file() + "\n";
    if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
    for (;;) pause();
  }
  close(fds[1]);
  std::string received;
  char buffer[4096];
  ssize_t n;
  while (received.find('\n', received.find('\n') + 1) == std::string::npos &&
         (n = read(fds[0], buffer, sizeof buffer)) > 0) {
    received.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t first = received.find('\n');
  const std::size_t second = first == std::string::npos ? first : received.find('\n', first + 1);
  if (second == std::string::npos) {
    stop_server();
    return 1;
  }
  setenv("ZERQANA_ZATCA_BASE_URL", received.substr(0, first).c_str(), 1);
  setenv("SSL_CERT_FILE", received.substr(first + 1, second - first - 1).c_str(), 1);
  for (const char* name : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy", "SSL_CERT_DIR"}) unsetenv(name);

  std::atexit(at_exit_registered_first);
  if (validate_first) {
    const std::string xml =
        zerqana::xml::testing::read_file(zerqana::xml::testing::samples_dir() / "Standard/Invoice/Standard_Invoice.xml");
    const zerqana_BoolResult valid = zerqana_Xml_validate(xml.data(), xml.size());
    if (!valid.is_ok || !valid.u.value) {
      stop_server();
      _exit(1);
    }
  }
  csr = zqtest::new_csr(2);
  client = zqtest::new_client(2);
  if (csr == nullptr || client == nullptr || !call("main")) {
    stop_server();
    _exit(1);
  }
  return 0;
}
