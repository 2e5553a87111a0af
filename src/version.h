// The program's version, the one place it is written: the banner, the host
// edition's --version and the build (which reads it for the package) take it
// from here.
#pragma once

#define VANTREL_VERSION "0.7b"
