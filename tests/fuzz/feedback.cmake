# quofeedbackd's report reading and JSON lines.
quola_add_fuzzer(feedback_report ${CMAKE_CURRENT_SOURCE_DIR}/feedback_report_fuzz.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/corpus/feedback_report quofeedbackd_core)
