# The test support's sources, for the extractor's tests and its fuzz targets:
# the archive builder, encoders, harnesses and the in-memory service layer.
set(UNVOK_TEST_SUPPORT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/archive_builder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entry_run.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lzw_encoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lzw_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/m10_encoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/process_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/run_promises.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stage_rig.cpp
)
