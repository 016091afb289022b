// jsPsych's browser build (loaded by a script tag, as jsPsych's own pages do) as the module
// "jspsych" that the plugin imports, through the pages' import map: no bundler needed.
const { initJsPsych, JsPsych, ParameterType } = globalThis.jsPsychModule;
export { initJsPsych, JsPsych, ParameterType };
