#pragma once

#include <mutex>

// FFTW's planner (plan creation and destruction) is not thread-safe; executing a plan is.
// Every plan of this library is made and destroyed under this lock, never on the audio thread.
std::mutex& fftwPlannerLock();
