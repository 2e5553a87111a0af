// Network Block Device URIs as disk names: telling them from paths, and the form
// of one that may be shown.
#include "pc/host/nbd_uri.h"

namespace host {

bool isNbdUri(const std::string& name) {
    size_t end = name.find("://");
    // A name that starts with "nbd" can have its "://" no earlier than index 3, so the loop below
    // starts within the scheme.
    if (end == std::string::npos || name.compare(0, 3, "nbd") != 0) return false;
    for (size_t i = 3; i < end; ++i) {
        char c = name[i];
        if (!(c == '+' || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

std::string printable(const std::string& text) {
    std::string shown = text;
    // Where char is signed, bytes from 0x80 up are negative and fall under the first test; where
    // it is unsigned, the second catches them.
    for (char& c : shown)
        if (c < 0x20 || c > 0x7E) c = '?';
    return shown;
}

namespace {

// The value of the query parameter key ("socket"), with found; the query
// without its leading '?'.
std::string queryValue(const std::string& query, const std::string& key, bool& found) {
    found = false;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find_first_of("&;", start);
        if (end == std::string::npos) end = query.size();
        std::string part = query.substr(start, end - start);
        // Comparing the "=" too keeps "socketx=1" from matching "socket"; the first match wins.
        if (part.compare(0, key.size() + 1, key + "=") == 0) {
            found = true;
            return part.substr(key.size() + 1);
        }
        start = end + 1;
    }
    return std::string();
}

}  // namespace

std::string uriWithoutSecrets(const std::string& uri) {
    size_t schemeEnd = uri.find("://");
    if (schemeEnd == std::string::npos) return printable(uri);
    size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = uri.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) authorityEnd = uri.size();
    std::string authority = uri.substr(authorityStart, authorityEnd - authorityStart);
    // The last '@' counts, so "u:p@q@host" leaves only "host".
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);

    size_t pathEnd = uri.find_first_of("?#", authorityEnd);
    if (pathEnd == std::string::npos) pathEnd = uri.size();
    std::string shown = uri.substr(0, authorityStart) + authority + uri.substr(authorityEnd, pathEnd - authorityEnd);

    // If '#' came first, a later '?' belongs to the fragment and is dropped with it.
    if (pathEnd < uri.size() && uri[pathEnd] == '?') {
        size_t queryEnd = uri.find('#', pathEnd);
        if (queryEnd == std::string::npos) queryEnd = uri.size();
        bool found;
        std::string socket = queryValue(uri.substr(pathEnd + 1, queryEnd - pathEnd - 1), "socket", found);
        if (found) shown += "?socket=" + socket;
    }
    return printable(shown);
}

}  // namespace host
