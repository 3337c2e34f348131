#pragma once

#include <optional>
#include <string>

namespace server {

// Both ends of an accepted TCP connection, as the server sees them.
struct TcpEnds {
  std::string peer_ip;
  unsigned short peer_port = 0;
  std::string local_ip;
  unsigned short local_port = 0;
};

// What admission learns about the process on the other end of a loopback connection.
struct PeerOwner {
  enum class Verdict {
    this_user,   // the client's socket belongs to the user the engine runs as
    other_user,  // it belongs to another OS user
    unknown,     // the system could not say
    unchecked,   // this system offers no way to ask: the loopback rule alone applies
  };
  Verdict verdict = Verdict::unknown;
  unsigned uid = 0;         // with this_user and other_user
  unsigned long inode = 0;  // the client socket's inode, where the system names it
};

// Whether a connection whose client socket has that owner may go on to the handshake: the
// loopback port is open to every process of every OS user on the machine, and only this user's
// browser may reach the vault. A client whose owner the system cannot name is refused too.
bool admits_peer(const PeerOwner& owner);

// Who owns the client's end of a loopback connection to this process. On Linux the kernel's socket
// diagnostics (netlink, inet_diag) report the owning user of the client's socket; elsewhere the
// answer is `unchecked`. Never blocks for long: the kernel answers at once or not at all.
PeerOwner loopback_peer_owner(const TcpEnds& ends);

// The program that holds the socket with that inode open, as "name (pid N)", when it is a process
// of this OS user; empty when no such process is found or the system cannot tell. Reads the open
// files of every process of the user: call it off the engine loop.
std::string program_holding_socket(unsigned long inode);

}  // namespace server
