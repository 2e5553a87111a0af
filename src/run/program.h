// The program's entry, called by the edition's start-up once the machine is set.
#pragma once

[[noreturn]] void runVantrel();
