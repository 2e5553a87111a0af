// The source drive survey: which drive, its EBIOS, its geometry, the addressing.
#pragma once

void surveySourceDrive();
