#pragma once
// A display of the test's own that closes its first connection at once, as
// an X server resetting does, and passes every later one through to the
// test's X server: a program that starts on it finds no display, and a
// moment later the display is there.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kovtest {

class RefusingDisplay {
public:
  // auth: an authority file to give the test server's cookie for this
  // display (the program's XAUTHORITY).
  explicit RefusingDisplay(const std::string &auth) {
    const char *display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') return;
    m_server = "/tmp/.X11-unix/X" + std::string(display + 1).substr(0, std::strcspn(display + 1, "."));
    // An abstract socket, where Xlib looks first: nothing to clean up.
    for (int number = 4000; number < 4100 && m_listen < 0; ++number) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a = {};
      a.sun_family = AF_UNIX;
      std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      std::memcpy(a.sun_path + 1, path.data(), path.size());
      socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (bind(fd, reinterpret_cast<sockaddr *>(&a), size) == 0 && listen(fd, 8) == 0) {
        m_listen = fd;
        m_name = ":" + std::to_string(number);
      } else {
        close(fd);
      }
    }
    if (m_listen < 0) return;
    std::string copy = "xauth -q -f '" + auth + "' add " + m_name + " . $(xauth -f \"$XAUTHORITY\" list " +
                       display + " | awk '{print $3; exit}')";
    m_ready = std::system(copy.c_str()) == 0;
    m_thread = std::thread([this] { serve(); });
  }
  ~RefusingDisplay() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    for (std::thread &t : m_passes) t.join();
    if (m_listen >= 0) close(m_listen);
  }

  // ":N", empty when no display could be made.
  std::string name() const { return m_ready ? m_name : std::string(); }
  int connections() const { return m_connections; }

private:
  void serve() {
    while (!m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (m_connections++ == 0) {
        close(client);
        continue;
      }
      int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a = {};
      a.sun_family = AF_UNIX;
      std::snprintf(a.sun_path, sizeof a.sun_path, "%s", m_server.c_str());
      if (connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(server);
        close(client);
        continue;
      }
      m_passes.emplace_back([this, client, server] { pass(client, server); });
    }
  }

  // Bytes both ways until either side ends.
  void pass(int a, int b) {
    char buffer[65536];
    for (bool open = true; open && !m_stop;) {
      pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (poll(p, 2, 50) <= 0) continue;
      for (int i = 0; i < 2 && open; ++i) {
        if (!p[i].revents) continue;
        ssize_t n = read(p[i].fd, buffer, sizeof buffer);
        int to = i == 0 ? b : a;
        for (ssize_t done = 0; n > 0 && done < n;) {
          ssize_t w = send(to, buffer + done, size_t(n - done), MSG_NOSIGNAL);
          if (w <= 0) break;
          done += w;
        }
        if (n <= 0) open = false;
      }
    }
    close(a);
    close(b);
  }

  int m_listen = -1;
  std::string m_name, m_server;
  bool m_ready = false;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::thread m_thread;
  std::vector<std::thread> m_passes;
};

}  // namespace kovtest
