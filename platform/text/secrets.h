// Database names in messages without the passwords they may hold.  The
// drivers refuse a name that carries a password (secrets are settings), but
// the refusal, and any other message that repeats the name, must not show it
// either.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The name with every password in it replaced by "***": the password of a
// "user:password@" part (the authority of a URI, or a name of that shape)
// and the value of every "password=" (a URI's query parameter or a
// keyword/value connection text, quoted or not).  Other names unchanged.
std::string maskedDatabaseName(std::string_view name);

// A message about `name`: every occurrence of the name shown masked, and
// every password the name holds (as written and percent-decoded, four
// characters and longer) replaced by "***" wherever else it appears.
std::string withoutSecretsOf(std::string_view message, std::string_view name);

} // namespace text
