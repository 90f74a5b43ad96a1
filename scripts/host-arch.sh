#!/usr/bin/env bash
# Prints the Windows architecture whose programs Wine can run on this machine: i686 where the
# kernel runs 32-bit Linux processes (Wine's 32-bit loader is one), else x86_64.
if [ -x /lib/ld-linux.so.2 ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  echo i686
else
  echo x86_64
fi
