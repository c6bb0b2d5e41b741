// 200 times the shell sends the page an event and then answers the command that asked for it;
// each time the page's listener has heard the event before the command settles.
const heard = [];
await window.__oriel__.events.listen('pushed', (event) => heard.push(event.payload));
const late = [];
for (let n = 0; n < 200; n++) {
  await invoke('emit_then_answer', {n: n});
  if (heard[heard.length - 1] !== n) late.push(n);
}
await report('order', {heard: heard.length, late: late});
await invoke('done');
