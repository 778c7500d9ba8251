// The wire messages the simulated controller exchanges with a client, gathered in one place.
#pragma once

#include "messages/orva_msgs/motion_commands.hpp"
#include "messages/orva_msgs/realtime_states.hpp"
#include "messages/orva_msgs/rpc.hpp"
#include "messages/ostrel_bexa_msgs/basic_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/event_log.hpp"
#include "messages/ostrel_bexa_msgs/extra_stream_data.hpp"
#include "messages/ostrel_bexa_msgs/rpc.hpp"
#include "messages/std_msgs/bool.hpp"
