// NBD URIs as disk names: which names are URIs, and what of one may be shown.
#include <gtest/gtest.h>

#include "pc/host/disk_medium.h"
#include "pc/host/nbd_uri.h"

namespace {

TEST(HostNbdUri, ToldFromPaths) {
    const struct {
        const char* name;
        bool uri;
    } cases[] = {
        {"nbd://host/export", true},
        {"nbds://host:10810/", true},
        {"nbd+unix:///disk?socket=/run/nbd.sock", true},
        {"nbds+unix://alice@/?socket=s", true},
        {"nbd+vsock://2/", true},
        {"disk.img", false},
        {"/dev/sdb", false},
        {"./nbd://host/export", false},
        {"nbd:/host", false},
        {"NBD://host/", false},
        {"nbd-images/a.img", false},
        {"nbd1://x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(host::isNbdUri(c.name), c.uri) << c.name;
}

TEST(HostNbdUri, ShownWithoutCredentialsOrOtherParameters) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"nbd://host/export", "nbd://host/export"},
        {"nbd://host", "nbd://host"},
        {"nbd://alice:secret@host:10809/export", "nbd://host:10809/export"},
        {"nbds://alice@[::1]:10809/disk?tls-psk-file=/home/a/keys.psk", "nbds://[::1]:10809/disk"},
        {"nbds://host/disk?tls-certificates=/etc/pki&tls-verify-peer=false", "nbds://host/disk"},
        {"nbd+unix:///export?socket=/run/s.sock", "nbd+unix:///export?socket=/run/s.sock"},
        {"nbd+unix://u:p@/export?tls-psk-file=k&socket=/run/s.sock#x", "nbd+unix:///export?socket=/run/s.sock"},
        {"nbd+unix:///?socket=/tmp/a%20b", "nbd+unix:///?socket=/tmp/a%20b"},
        {"nbd://host/ex\x1b[2Jport", "nbd://host/ex?[2Jport"},
        {"nbd://a@b@host/", "nbd://host/"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::uriWithoutSecrets(c.uri), c.shown) << c.uri;
}

TEST(HostNbdUri, DiskNamesShownAsGivenUnlessTheyAreUris) {
    EXPECT_EQ(host::shownDiskName("nbd://bob:pw@host/e"), "nbd://host/e");
    EXPECT_EQ(host::shownDiskName("images/bob:pw@host.img"), "images/bob:pw@host.img");
}

TEST(HostNbdUri, ServerTextsArePrintable) {
    EXPECT_EQ(host::printable("disk \"one\"\r\n\x07\xC3\xA9"), "disk \"one\"?????");
}

}  // namespace
