#pragma once

// How the proxy answers a guessed token, as a local process measures it: for each kind of
// wrong guess (a wrong first character, all but the last character right, no token at all, the
// token and one more character) the time from the last byte of the request head to the first
// byte of the answer, over `runs` tries each, interleaved. Every wrong guess must get the same
// bytes back; the medians should not tell the guesses apart. Prints
//   kind=<name> median_us=.. p10_us=.. p90_us=.. answers=<distinct answers>
//   spread_of_medians_us=.. distinct_answers=..
// and answers 0 when every wrong guess got the same answer. Needs a running application object
// and the audio cache folder.
int runTokenTiming(int runs);
