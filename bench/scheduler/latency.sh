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
# The preemption mode: debugfs when mounted, else the boot log's "Dynamic Preempt:" line.
preempt=$(cat /sys/kernel/debug/sched/preempt 2>/dev/null ||
  dmesg 2>/dev/null | grep -o 'Dynamic Preempt: .*' | head -n1 || true)
echo "kernel: $(uname -r) $(uname -v)"
echo "preemption: ${preempt:-unknown}; cpuidle: $(cat /sys/devices/system/cpu/cpuidle/current_driver 2>/dev/null || echo n/a)"
echo "cpus: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# cyclictest: one thread at the timer's priority, pinned to the timer's CPU, waking every 1 ms
# by absolute clock_nanosleep on CLOCK_MONOTONIC (its default); like the harness it holds
# /dev/cpu_dma_latency at 0 (its default without --laptop). Latencies beyond the 10 ms histogram
# are counted as overflows, which the harness reports.
cyclictest --mlockall --quiet --priority="$priority" --affinity=1 --threads=1 \
  --interval=1000 --clock=0 --duration="${seconds}s" --histogram=10000 \
  --histfile="$histogram" >/dev/null
echo "load after cyclictest: $(cut -d' ' -f1-3 /proc/loadavg)"

"$harness" --seconds "$seconds" --cyclictest-hist "$histogram"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Reference for the release-to-run step: rt-tests' wake-up latency between two threads at the
# task's priority (average and maximum only).
echo "ptsematest, thread-to-thread wake-up at SCHED_FIFO $((priority - 1)), 1 ms:"
ptsematest --prio=$((priority - 1)) --interval=1000 --duration="${seconds}s" --quiet 2>&1 |
  grep -- '->' || true
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
