#!/usr/bin/env bash
# Latency of the scheduler beside cyclictest, same machine, priority, CPU and period.
# usage (as root): bench/scheduler/latency.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-30}
harness=$build/bench/scheduler/scheduler_latency_harness
histogram=$(mktemp)
trap 'rm -f "$histogram"' EXIT

priority=$(chrt --max | awk -F/ '/^SCHED_FIFO/ {print $NF}')
preempt=$(cat /sys/kernel/debug/sched/preempt 2>/dev/null || echo "n/a (debugfs not mounted)")
echo "kernel: $(uname -r) $(uname -v)"
echo "preemption: $preempt; cmdline: $(grep -o 'preempt=[^ ]*' /proc/cmdline || echo 'no preempt=')"
echo "cpus: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# cyclictest: one thread at the timer's priority, pinned to the timer's CPU, 1 ms absolute clock_nanosleep on CLOCK_MONOTONIC (its default).
cyclictest --mlockall --quiet --priority="$priority" --affinity=1 --threads=1 \
  --interval=1000 --clock=0 --duration="${seconds}s" --histogram=10000 \
  --histfile="$histogram" >/dev/null
echo "load after cyclictest: $(cut -d' ' -f1-3 /proc/loadavg)"

"$harness" --seconds "$seconds" --cyclictest-hist "$histogram"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
