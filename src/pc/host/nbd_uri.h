// Network Block Device URIs as disk names: telling them from paths, and the form
// of one that may be shown.
#pragma once

#include <string>

namespace host {

// True when name is an NBD URI (nbd://, nbds://, nbd+unix://, nbds+unix://,
// nbd+vsock://, ...) rather than a path; "./nbd://x" is a path.
bool isNbdUri(const std::string& name);

// The URI with nothing in it but the scheme, host, port, export name and socket
// path: no user name or password, no other query parameter (TLS key and
// certificate files among them), no fragment; control characters as '?'.
std::string uriWithoutSecrets(const std::string& uri);

// text with every byte outside printable ASCII as '?': what a server says of
// itself is shown, never obeyed by the terminal.
std::string printable(const std::string& text);

}  // namespace host
