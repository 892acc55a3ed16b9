#pragma once

#include <atomic>
#include <thread>

#include "window/main_form.h"

namespace tarvix {

// A check on its worker thread. Going away stops it between two slices of a test's run and waits
// for the thread: the window never outlives a thread that posts to it, nor waits long for one.
struct TMainForm::CheckRun {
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
