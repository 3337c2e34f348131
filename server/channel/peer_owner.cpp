/*
 * Finds out which user, and which program, holds the other end of a loopback TCP connection. On
 * Linux, loopback_peer_owner asks the kernel over netlink for the client's socket and gets its
 * user id and inode. The inode can then be handed to program_holding_socket, which searches /proc
 * for a process with that socket open; this is the slower step. Elsewhere neither look-up is made,
 * and the verdict is unchecked. admits_peer turns a verdict into yes or no.
 */
#include "server/channel/peer_owner.hpp"

#if defined(__linux__)
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace server {

#if defined(__linux__)
namespace {

// The netlink socket, closed however the look-up ends.
class DiagSocket {
 public:
  // When the socket cannot be opened, fd_ stays negative; callers must test fd() before use, and
  // the destructor then closes nothing.
  DiagSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {
    if (fd_ < 0) return;
    // The kernel answers a look-up of one socket at once; the bound only guards the loop.
    const timeval bound{0, 200'000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  }
  // Not copyable, since two copies would close the same descriptor twice.
  DiagSocket(const DiagSocket&) = delete;
  DiagSocket& operator=(const DiagSocket&) = delete;
  ~DiagSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Writes `ip` into the diagnostics' address words; false when it is no address of `family`.
bool put_address(int family, const std::string& ip, __be32 (&words)[4]) {
  // An IPv4 address fills only the first of the four words, so the others must be zero.
  std::memset(words, 0, sizeof words);
  return ::inet_pton(family, ip.c_str(), words) == 1;
}

}  // namespace

PeerOwner loopback_peer_owner(const TcpEnds& ends) {
  const int family = ends.peer_ip.find(':') == std::string::npos ? AF_INET : AF_INET6;
  struct Request {
    nlmsghdr header;
    inet_diag_req_v2 query;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.query.sdiag_family = static_cast<__u8>(family);
  request.query.sdiag_protocol = IPPROTO_TCP;
  // All bits set, so the socket is found whatever TCP state it is in.
  request.query.idiag_states = ~0U;
  // The client's socket: its source is the peer's end of our connection.
  request.query.id.idiag_sport = htons(ends.peer_port);
  request.query.id.idiag_dport = htons(ends.local_port);
  // No cookie is known beforehand; this value tells the kernel to match by addresses and ports
  // alone.
  request.query.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.query.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  if (!put_address(family, ends.peer_ip, request.query.id.idiag_src) ||
      !put_address(family, ends.local_ip, request.query.id.idiag_dst)) {
    return {};
  }

  const DiagSocket diag;
  if (diag.fd() < 0) return {};
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(diag.fd(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof request)) {
    return {};
  }
  alignas(nlmsghdr) std::array<char, 8192> reply;
  const ssize_t received = ::recv(diag.fd(), reply.data(), reply.size(), 0);
  // Also the way out when the kernel stays silent: after 200 ms the receive fails and the result
  // holds no owner.
  if (received < 0) return {};
  auto length = static_cast<unsigned>(received);
  for (auto* message = reinterpret_cast<const nlmsghdr*>(reply.data()); NLMSG_OK(message, length);
       message = NLMSG_NEXT(message, length)) {
    if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY) return {};  // an error or the end: not found
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
    // Both sides are in network byte order, so they are compared without conversion.
    if (found->id.idiag_sport != request.query.id.idiag_sport ||
        found->id.idiag_dport != request.query.id.idiag_dport) {
      continue;
    }
    // Compared with the effective user of the engine's own process.
    const PeerOwner::Verdict verdict = found->idiag_uid == ::geteuid()
                                           ? PeerOwner::Verdict::this_user
                                           : PeerOwner::Verdict::other_user;
    return {verdict, found->idiag_uid, found->idiag_inode};
  }
  return {};
}

namespace {

std::string first_line_of(const std::filesystem::path& file) {
  std::ifstream stream(file);
  std::string line;
  std::getline(stream, line);
  return line;
}

bool holds_socket(const std::filesystem::path& process, const std::string& link_text) {
  std::error_code error;
  for (std::filesystem::directory_iterator descriptor(process / "fd", error), end;
       !error && descriptor != end; descriptor.increment(error)) {
    // Kept apart from the walk's own error: a descriptor closed in the meantime is passed over,
    // while a directory that cannot be read ends the walk with false.
    std::error_code unreadable;
    if (std::filesystem::read_symlink(descriptor->path(), unreadable) == link_text) return true;
  }
  return false;
}

}  // namespace

// For inode 48213 it looks for a descriptor linking to "socket:[48213]" and returns a text like
// "chrome (pid 4242)". If several processes share the socket, the first one met is named.
std::string program_holding_socket(unsigned long inode) {
  // Zero stands for no known inode, so the walk through /proc is spared.
  if (inode == 0) return {};
  const std::string link_text = "socket:[" + std::to_string(inode) + "]";
  std::error_code error;
  // Another user's descriptors cannot be read; those directories simply yield nothing.
  for (std::filesystem::directory_iterator process("/proc", error), end; !error && process != end;
       process.increment(error)) {
    const std::string pid = process->path().filename().string();
    // Processes are the entries of /proc whose names are all digits; the rest is skipped.
    if (pid.empty() ||
        !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    if (!holds_socket(process->path(), link_text)) continue;
    // The process may exit between the two steps. Its name then reads as empty, and the pid is
    // still reported.
    const std::string name = first_line_of(process->path() / "comm");
    return (name.empty() ? std::string("unnamed program") : name) + " (pid " + pid + ")";
  }
  return {};
}

#else

// No look-up is made on other platforms, and admits_peer lets this verdict pass, so connections
// are not refused for want of one.
PeerOwner loopback_peer_owner(const TcpEnds&) {
  return {PeerOwner::Verdict::unchecked, 0, 0};
}

std::string program_holding_socket(unsigned long) {
  return {};
}

#endif

// Names the verdicts that pass, so other_user and any verdict not listed are refused.
bool admits_peer(const PeerOwner& owner) {
  return owner.verdict == PeerOwner::Verdict::this_user ||
         owner.verdict == PeerOwner::Verdict::unchecked;
}

}  // namespace server
