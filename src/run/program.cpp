// The run from start to end: start-up and the first confirmation, then the
// survey, the plan, the passes and the shutdown.
#include "run/program.h"

#include "fatal/error_reporter.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "run/copy_pass.h"
#include "run/copy_state.h"
#include "run/dialogue.h"
#include "run/plan_dialogue.h"
#include "run/survey.h"
#include "support/console.h"
#include "version.h"

namespace {

void writeBanner() {
    consoleWriteLine("Vantrel v" VANTREL_VERSION "  sector by sector hard disk copier through the BIOS disk services");
    consoleWriteLine("Copies one physical drive onto up to three others and can verify the copies.");
    consoleWriteLine("Every sector of each target drive is overwritten: check the drive numbers twice.");
}

void resetTargets() {
    for (TargetSlot& slot : state.targets) {
        slot.drive = noDrive;
        slot.active = false;
        slot.verify = false;
        slot.verifyBuffer = TransferBuffer();
    }
}

}  // namespace

void runVantrel() {
    resetCopyState();
    installErrorReporter();
    writeBanner();
    if (!confirmStart(EndOfInput::refuseRun)) {
        writeTerminatedByUser();
        rt::halt(4);
    }
    resetTargets();
    surveySourceDrive();
    planCopy();
    pc::machine().flushDosBuffers();
    runCopyPass();
}
