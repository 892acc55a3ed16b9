#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "window/main_form.h"

namespace tarvix {

// A check on its worker thread. Going away stops it between two slices of a test's run and waits
// for the thread: the window never outlives a thread that posts to it, nor waits long for one.
struct TMainForm::CheckRun {
    std::uint64_t serial = 0;
    // What the results will be of, kept apart until they come.
    CheckedProgram program;
    std::atomic<bool> stop{false};
    std::thread thread;

    ~CheckRun() {
        stop = true;
        if (thread.joinable()) {
            thread.join();
        }
    }
};

}  // namespace tarvix
