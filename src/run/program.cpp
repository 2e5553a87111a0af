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

// The run's one record, alive for the whole process.
CopyState runState;

void writeBanner() {
    consoleWriteLine("Vantrel v" VANTREL_VERSION "  sector by sector hard disk copier through the BIOS disk services");
    consoleWriteLine("Copies one physical drive onto up to three others and can verify the copies.");
    consoleWriteLine("Every sector of each target drive is overwritten: check the drive numbers twice.");
}

void resetTargets(CopyState& state) {
    for (TargetSlot& slot : state.targets) {
        slot.drive = noDrive;
        slot.active = false;
        slot.verify = false;
        slot.verifyBuffer = TransferBuffer();
    }
}

}  // namespace

void runVantrel() {
    CopyState& state = runState;
    state = CopyState();  // the start values, also for a second run in one process
    installErrorReporter();
    writeBanner();
    if (!confirmStart(state, EndOfInput::refuseRun)) {
        writeTerminatedByUser();
        rt::halt(4);
    }
    resetTargets(state);
    surveySourceDrive(state);
    planCopy(state);
    pc::machine().flushDosBuffers();
    runCopyPass(state);
}
