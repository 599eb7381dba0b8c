# The fuzz targets, one source file fuzz/<name>.cpp each. Read by fuzz/CMakeLists.txt,
# which builds them, and by fuzz/fuzz.cmake, which runs each briefly as a test.
set(FUZZ_LAUNCHER_TARGETS
  config_readers
  placeholders
  options_file
  strip_options
  class_path
  environment
  registry_search
  installed_search
  assemble_launch
  registry_file)
set(FUZZ_BUILDER_TARGETS
  pe_image
  toml_config
  builder_files
  embedded_jar)
set(FUZZ_TARGETS ${FUZZ_LAUNCHER_TARGETS} ${FUZZ_BUILDER_TARGETS})
