if(CORVANA_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(corvana_options INTERFACE ${_san})
  target_link_options(corvana_options INTERFACE ${_san})
endif()
# The fuzzing build: every unit with the fuzzer's coverage, AddressSanitizer
# and UndefinedBehaviorSanitizer; only the fuzz target links libFuzzer itself.
if(CORVANA_FUZZ)
  set(_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(corvana_options INTERFACE ${_fuzz})
  target_link_options(corvana_options INTERFACE ${_fuzz})
endif()
