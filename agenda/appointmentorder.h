#pragma once

#include <memory>

class VMAppointment;
class VMEvent;

// The display order of one period's items: within a day all-day items first,
// then by start, shorter before longer, then by title ignoring case. A per-day
// copy of a multi-day event sorts at the start of its own day, among that day's
// all-day items when it is a middle day. Usable with std::sort.
bool appointmentPrecedes(const VMAppointment& a, const VMAppointment& b);
bool appointmentPrecedes(const std::shared_ptr<VMAppointment>& a, const std::shared_ptr<VMAppointment>& b);

// The order of the past-events list: by the store event's all-day flag within a
// day, then start, end and the store event's title. It knows no per-day copies.
bool pastEventPrecedes(const VMEvent& a, const VMEvent& b);
bool pastEventPrecedes(const std::shared_ptr<VMEvent>& a, const std::shared_ptr<VMEvent>& b);
