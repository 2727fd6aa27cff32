// Mux jobs in tests: an owning pointer and a job made for it.
#pragma once

#include <gtest/gtest.h>

#include "engine/mux.h"
#include "engine/record.h"

using JobPtr = RecordPtr<MuxJob, mux_job_destroy>;

inline JobPtr new_job() {
  MuxJob* job = nullptr;
  EXPECT_EQ(mux_job_create(&job), 0);
  return JobPtr(job);
}
