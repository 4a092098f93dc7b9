#pragma once
// Crashes that no handler caught: SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT write a head line
// and a short walk of the call stack to the daily error log, then the process dies of the same
// signal (default action re-raised).
//   "dd.mm.yyyy hh:nn:ss UNHANDLED code=$C0000005 ip=$<address> fault=$<address>" CR LF
//   "  caller[0]=$<return address>" CR LF ... at most 16 caller lines
// Numbers are upper-case hexadecimal with at least 8 digits (64-bit addresses take more).
//
// Signal to code:
//   SIGSEGV, SIGBUS  C0000005 (access violation); fault = the inaccessible address
//   SIGILL           C000001D (illegal instruction)
//   SIGFPE           by si_code: integer divide C0000094, integer overflow C0000095, float divide
//                    C000008E, float overflow C0000091, float underflow C0000093, inexact C000008F,
//                    invalid C0000090, subscript C000008C; sent by a process C0000094
//   SIGABRT          40000015 (fatal application exit, what abort() reports on Windows)
// fault is 0 except for the access violation.
//
// The handler runs on an alternate signal stack (so a stack overflow is logged too) and uses only
// async-signal-safe calls: the log folder and the time-zone offsets of the coming years are
// computed at installation; the file name, date and numbers are formatted by hand; stack words are
// read with process_vm_readv so a broken frame chain cannot fault again.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vendaro {

// Installs the handler for the five signals (again: refreshes the folder and offsets). The
// alternate stack is set for the calling thread. Returns false when the folder path is too long
// or a handler could not be installed.
bool InstallCrashHandler(const std::filesystem::path& logsDir) noexcept;

// Gives the calling thread its own alternate signal stack, so a stack overflow on a thread other
// than the installing one is logged too. Call it first thing in a thread's body; the stack
// (128 KiB) stays allocated for the life of the process.
bool PrepareCrashHandlerForThisThread() noexcept;

// Windows-style exception code for a signal and its si_code.
std::uint32_t CrashCodeForSignal(int signal, int siCode) noexcept;

// Walks a chain of frame pointers from frame: each frame holds the caller's frame pointer and the
// return address. Stops after maxFrames, at an unreadable frame, at a zero return address, or after
// a frame whose saved pointer is not above it. Stores the return addresses; returns their count.
std::size_t WalkFramePointers(std::uintptr_t frame, std::uintptr_t* returns, std::size_t maxFrames) noexcept;

// Test hook: the handler's time in seconds since 1970 (0 = the real time).
void SetCrashHandlerTimeForTesting(std::int64_t unixSeconds) noexcept;

}  // namespace vendaro
