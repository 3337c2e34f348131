// Admission by the owner of the client's socket, asked of the real kernel over a real loopback
// connection; another OS user's client is tried end to end in tests/interop.
#include "server/channel/peer_owner.hpp"

#include <unistd.h>

#include <gtest/gtest.h>
#include <boost/asio/ip/tcp.hpp>

#include "server/engine/engine.hpp"

namespace server {
namespace {

using boost::asio::ip::tcp;
using Verdict = PeerOwner::Verdict;

TEST(PeerOwner, TheClientEndOfALoopbackConnectionIsThisUsers) {
  boost::asio::io_context context;
  tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
  tcp::socket client(context);
  client.connect(acceptor.local_endpoint());
  const tcp::socket accepted = acceptor.accept();
  TcpEnds ends{accepted.remote_endpoint().address().to_string(), accepted.remote_endpoint().port(),
               accepted.local_endpoint().address().to_string(), accepted.local_endpoint().port()};

  const PeerOwner owner = loopback_peer_owner(ends);
  EXPECT_EQ(owner.verdict, Verdict::this_user);
  EXPECT_EQ(owner.uid, ::geteuid());

  // No such connection (the ends swapped name the server's own socket's mirror, which does not
  // exist as a client): the kernel names no owner.
  ends.peer_port = static_cast<unsigned short>(ends.peer_port ^ 1);
  EXPECT_EQ(loopback_peer_owner(ends).verdict, Verdict::unknown);
  EXPECT_EQ(loopback_peer_owner(TcpEnds{"not an address", 1, "127.0.0.1", 2}).verdict,
            Verdict::unknown);
}

TEST(PeerOwner, OnlyThisUsersClientOrAnUncheckedSystemIsAdmitted) {
  struct Case {
    Verdict verdict;
    bool admitted;
  };
  for (const Case& c : {Case{Verdict::this_user, true}, Case{Verdict::unchecked, true},
                        Case{Verdict::other_user, false}, Case{Verdict::unknown, false}}) {
    EXPECT_EQ(admits_peer(PeerOwner{c.verdict, 0}), c.admitted) << static_cast<int>(c.verdict);
  }
}

}  // namespace
}  // namespace server
