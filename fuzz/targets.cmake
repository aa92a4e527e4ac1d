# The fuzz targets, each NAME:LIBRARY for fuzz/NAME_fuzz.cpp and its corpus
# fuzz/corpus/NAME; read by the fuzz build and by the normal build's replays.
set(SCOREBOARD_FUZZ_TARGETS
  terminal_input:hosts_terminal
  terminal_render:hosts_terminal
  bench_script:hosts_headless
  command_line:app_support
  bench_program:app_support
  live_connection:hosts_serve
  terminal_environment:hosts_terminal
)
