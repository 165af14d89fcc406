/* The simulated PC for programs written in C: one machine at a time, loaded from a machine
 * folder (such as the installed share/vidsyn/machine), with the library started on it as
 * loading the library on that PC starts it. After SimpcStartMachine the program calls the
 * library's entries (vidsyn/vidsyn.h) as a display driver or a control applet does.
 *
 * C++ programs can use the SimulatedPc class (simpc/simulated_pc.h) with
 * vidsyn::StartLibrary instead. */
#ifndef SIMPC_C_INTERFACE_H
#define SIMPC_C_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the machine folder and starts the library on it; a machine started before is closed
 * first. Returns 0, or -1 when the folder cannot be loaded: then the first reason
 * ("file:line: message") is copied into error (error_size bytes, always terminated) unless
 * error is null, and the library is left without a platform. */
int SimpcStartMachine(const char* folder, char* error, size_t error_size);

/* Leaves the library without a platform and closes the machine. */
void SimpcStopMachine(void);

/* The selector of the card's memory-mapped register window (machine.ini [card] selector), the
 * value a display driver hands over in DriverResources; 0 without a machine. */
uint16_t SimpcMmioSelector(void);

/* What the card's CRT controller registers encode now: the visible width in pixels and height
 * in lines; 0 and 0 without a machine. */
void SimpcDisplaySize(int* width, int* height);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SIMPC_C_INTERFACE_H */
