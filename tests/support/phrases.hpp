#pragma once

#include <string>

namespace test_support {

// Recovery phrases from the BIP39 reference vectors (English list, valid checksums).
inline const std::string PHRASE_12 =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
inline const std::string OTHER_PHRASE_12 =
    "letter advice cage absurd amount doctor acoustic avoid letter advice cage above";
inline const std::string PHRASE_24 =
    "letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount "
    "doctor acoustic avoid letter advice cage absurd amount doctor acoustic bless";

}  // namespace test_support
