#pragma once

#include <array>
#include <cstddef>

#include "base/clock.hpp"
#include "base/globals.hpp"
#include "hub/command.hpp"
#include "realtime/delivery.hpp"
#include "workflows/grouptaskstepsinput.hpp"
#include "workflows/lockedgrouptasksteps.hpp"

namespace hub {

// Command 5: a user typing into a waiting step's form locks the step for a few seconds, every
// dashboard sees the change, and the value is kept for dashboards that connect later.
inline constexpr std::array<BodyField, 6> TaskLockingFields = {{
    {"lockedByUserId", FieldType::String},
    {"groupTaskId", FieldType::String},
    {"step", FieldType::Uint8},
    {"rememberId", FieldType::String},
    {"parameterName", FieldType::String},
    {"value", FieldType::Any},
}};

// The handler of command 5; ignored unless "lockedByUserId" names the sender and the JSON text
// of "value" has at most maxValueBytes.
class TaskLocking {
 public:
  TaskLocking(workflows::StepLocks& stepLocks, workflows::StepInputs& stepInputs, const realtime::Delivery& delivery,
              const base::Clock& clock, size_t maxValueBytes = base::MaxStepInputValueBytes)
      : stepLocks_(stepLocks),
        stepInputs_(stepInputs),
        delivery_(delivery),
        clock_(clock),
        maxValueBytes_(maxValueBytes) {}

  void operator()(const Sender& sender, const boost::json::object& body) const;

 private:
  workflows::StepLocks& stepLocks_;
  workflows::StepInputs& stepInputs_;
  const realtime::Delivery& delivery_;
  const base::Clock& clock_;
  size_t maxValueBytes_;
};

}  // namespace hub
