// The copy plan dialogue: targets, range, block size, buffers, options, log.
#pragma once

void planCopy();
