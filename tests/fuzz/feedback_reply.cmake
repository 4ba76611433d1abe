# The feedback form's reading of the feedback server's reply.
quola_add_fuzzer(feedback_reply ${CMAKE_CURRENT_SOURCE_DIR}/feedback_reply_fuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/corpus/feedback_reply quola_test_socket)
