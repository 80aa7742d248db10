// Vexlora page script: home screen, timed test session, results and review.
// Native data comes only through the bridge that the shell installs before this module runs.

const { invoke } = window.__VEXLORA_BRIDGE__;

const MOCK_QUESTION_COUNT = 40;
const MOCK_SECONDS = 30 * 60;
const SECONDS_PER_PRACTICE_QUESTION = 90;

const state = {
  selectedSubject: null,
  selectedYear: null,
  questions: [],
  answers: new Map(),
  currentIdx: 0,
  timer: null,
  timeLeft: MOCK_SECONDS,
};

// Identity of the running session (0 when none). A submit that waited on its
// confirmation only goes on if the same session is still running afterwards.
let sessionSeq = 0;
let runningSession = 0;

// Lookups in the page's own tree: question-bank markup lives in trees of its own (below), so its ids and
// classes never answer them.
const $ = (id) => document.getElementById(id);
const qs = (selector, root = document) => root.querySelector(selector);

// A failed command ends the action that made it, silently. Anything else is a
// fault in this script and is left to surface.
function ignoreCommandFailure(error) {
  if (typeof error !== 'string') throw error;
}

// Wraps a user action for an event listener. The action starts at once, so
// its steps before the first await take effect immediately; a rejected
// command ends it quietly.
function runAction(action) {
  return (...args) => {
    Promise.resolve(action(...args)).catch(ignoreCommandFailure);
  };
}

function readNumber(value) {
  const n = parseInt(value, 10);
  return Number.isNaN(n) || n === 0 ? null : n;
}

// ---------- Question-bank markup ----------

// Bank texts show as markup in the review and the statistics cards, so that their formatting takes effect.
// A bank is a file anyone can hand a student, so each text lives in a tree of its own: the shadow tree of a
// `bank-text` element that holds nothing else. Style rules, ids and names in the text resolve only inside
// that tree, and nothing in it can close or reach into the page's elements around it. The text is parsed
// in a document of its own where nothing loads or runs, and goes in with what still acts on the whole
// window taken out: font faces and every other at-rule that is no group of style rules (a tree's font
// faces name fonts for the whole document), and popover invokers (a popover opens over the whole window).
// The item that holds the text keeps whatever its styles lay out inside itself (the style sheet contains
// it and scrolls what is wider).
const bankDocument = document.implementation.createHTMLDocument('');

// The page's own base rules (reset, form controls, scroll bars), which do not reach into a tree by
// themselves: one shared sheet adopted by every bank tree, in a layer, so that the text's own rules win.
const bankBaseSheet = new CSSStyleSheet();
bankBaseSheet.replaceSync(Array.from(document.styleSheets, (sheet) => Array.from(sheet.cssRules))
  .flat()
  .filter((rule) => rule instanceof CSSLayerBlockRule && rule.name === 'base')
  .map((rule) => rule.cssText)
  .join('\n'));

const RULE_GROUPS = [CSSMediaRule, CSSSupportsRule, CSSLayerBlockRule, CSSContainerRule];

// Keeps style rules, imports and the groups around style rules; drops everything else.
function keepStyleRules(group) {
  for (let i = group.cssRules.length - 1; i >= 0; i -= 1) {
    const rule = group.cssRules[i];
    if (rule instanceof CSSStyleRule || rule instanceof CSSImportRule) continue;
    if (RULE_GROUPS.some((kind) => rule instanceof kind)) keepStyleRules(rule);
    else group.deleteRule(i);
  }
}

// The bank text `markup` in a tree of its own.
function bankText(markup) {
  const host = bankDocument.createElement('bank-text');
  // Kept in that document while it is read, so that its style sheets are parsed.
  bankDocument.body.replaceChildren(host);
  const tree = host.attachShadow({ mode: 'open' });
  tree.innerHTML = markup;
  tree.querySelectorAll('[popovertarget]').forEach((node) => node.removeAttribute('popovertarget'));
  // A sheet goes in only as the engine writes back what is kept of it.
  for (const style of tree.querySelectorAll('style')) {
    const { sheet } = style;
    if (sheet) keepStyleRules(sheet);
    style.textContent = sheet ? Array.from(sheet.cssRules, (rule) => rule.cssText).join('\n') : '';
  }
  // One move however long the text is.
  document.adoptNode(host);
  tree.adoptedStyleSheets = [bankBaseSheet];
  return host;
}

// A page element `tag` of class `className` that holds the nodes `before`, then the bank text.
function withBankMarkup(tag, className, markup, ...before) {
  return element(tag, className, ...before, bankText(markup));
}

// ---------- Screens and views ----------

function showScreen(id) {
  document.querySelectorAll('.screen').forEach((el) => el.classList.remove('active'));
  $(id).classList.add('active');
}

function showView(id) {
  document.querySelectorAll('.view').forEach((el) => el.classList.remove('active'));
  $(id).classList.add('active');
  const view = id.replace(/^view-/, '');
  document.querySelectorAll('.nav-item[data-view]').forEach((btn) => {
    btn.classList.toggle('active', btn.dataset.view === view);
  });
}

// ---------- Home screen ----------

function fillSelect(select, placeholder, items) {
  const options = [new Option(placeholder, '')];
  for (const { value, text } of items) options.push(new Option(text, value));
  select.replaceChildren(...options);
  select.selectedIndex = 0;
}

function resetYearList() {
  fillSelect($('year-select'), '— Select Subject First —', []);
}

function loadExams() {
  return selectExamByName('JAMB');
}

async function selectExamByName(examName) {
  state.selectedSubject = null;
  state.selectedYear = null;
  document.querySelectorAll('.exam-tile').forEach((tile) => {
    tile.classList.toggle('active', tile.dataset.exam === examName);
  });

  const subjects = await invoke('get_subjects', { examName });

  fillSelect(
    $('subject-select'),
    '— Select a Subject —',
    subjects.map((s) => ({ value: String(s.subject_id), text: s.subject_name })),
  );
  resetYearList();
  updateStartBtn();
}

async function onSubjectChange() {
  const subjectId = readNumber($('subject-select').value);
  if (subjectId === null) {
    // Back on the placeholder: forget the old choice so the lists and the
    // stored choice agree.
    state.selectedSubject = null;
    state.selectedYear = null;
    resetYearList();
    updateStartBtn();
    return;
  }

  state.selectedSubject = subjectId;
  state.selectedYear = null;

  const years = await invoke('get_years', { subjectId });

  fillSelect(
    $('year-select'),
    '— Select a Year —',
    years.map((y) => ({ value: String(y), text: String(y) })),
  );
  updateStartBtn();
}

function onYearChange() {
  state.selectedYear = readNumber($('year-select').value);
  updateStartBtn();
}

function isChoice(value) {
  return typeof value === 'number' && !Number.isNaN(value) && value !== 0;
}

function updateStartBtn() {
  $('btn-start-practice').disabled = !(isChoice(state.selectedSubject) && isChoice(state.selectedYear));
}

async function startPractice() {
  const questions = await invoke('get_questions', {
    subjectId: state.selectedSubject,
    examYear: state.selectedYear,
  });
  const subjectName = qs('option:checked', $('subject-select')).textContent;
  startSession(questions, `${subjectName} — ${state.selectedYear}`, false);
}

async function startMock(button) {
  const examName = button.closest('.mock-card').dataset.exam;
  const questions = await invoke('get_random_questions', {
    examName,
    count: MOCK_QUESTION_COUNT,
  });
  startSession(questions, `${examName} Mock Exam`, true);
}

function element(tag, className, ...children) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  el.append(...children);
  return el;
}

function statCard(value, label) {
  return element('div', 'stat-card', element('div', 'stat-val', value.toLocaleString()),
    withBankMarkup('div', 'stat-lbl', label));
}

async function loadStats() {
  const stats = await invoke('db_stats');
  const grid = $('stats-grid');
  grid.replaceChildren(statCard(stats.total, 'Total Questions'));
  for (const item of stats.breakdown) grid.append(statCard(item.count, item.exam));
}

async function boot() {
  showScreen('screen-home');
  await loadExams();
  await loadStats();
}

// ---------- Test session ----------

function startSession(questions, title, isMock) {
  if (questions.length === 0) {
    alert('No questions found.');
    return;
  }

  runningSession = ++sessionSeq;
  state.questions = questions;
  state.answers = new Map();
  state.currentIdx = 0;
  state.timeLeft = isMock ? MOCK_SECONDS : SECONDS_PER_PRACTICE_QUESTION * questions.length;

  $('cbt-title').textContent = title;
  $('cbt-progress').textContent = `Question 1 of ${questions.length}`;
  buildQuestionGrid();
  renderQuestion(0);
  updateTimerDisplay();
  startTimer();
  showScreen('screen-cbt');
}

function buildQuestionGrid() {
  const grid = $('question-grid');
  const dots = state.questions.map((_, k) => {
    const dot = document.createElement('button');
    dot.className = 'q-dot';
    dot.textContent = String(k + 1);
    dot.addEventListener('click', () => renderQuestion(k));
    return dot;
  });
  grid.replaceChildren(...dots);
}

function renderQuestion(idx) {
  const total = state.questions.length;
  const q = state.questions[idx];
  state.currentIdx = idx;

  $('q-number').textContent = `Q${idx + 1}`;
  $('q-text').textContent = q.question_text;
  $('opt-a').textContent = q.option_a;
  $('opt-b').textContent = q.option_b;
  $('opt-c').textContent = q.option_c;
  $('opt-d').textContent = q.option_d;
  $('cbt-progress').textContent = `Question ${idx + 1} of ${total}`;

  const options = $('options-grid');
  options.querySelectorAll('.option-btn').forEach((btn) => btn.classList.remove('selected'));
  const chosen = state.answers.get(q.question_id);
  if (chosen !== undefined) qs(`.option-btn[data-opt="${chosen}"]`, options).classList.add('selected');

  Array.from($('question-grid').children).forEach((dot, k) => {
    dot.classList.toggle('current', k === idx);
  });

  $('btn-prev').disabled = idx === 0;
  $('btn-next').textContent = idx === total - 1 ? 'Finish' : 'Next →';
}

function chooseAnswer(button) {
  const q = state.questions[state.currentIdx];
  state.answers.set(q.question_id, button.dataset.opt);
  $('options-grid').querySelectorAll('.option-btn').forEach((btn) => {
    btn.classList.toggle('selected', btn === button);
  });
  $('question-grid').children[state.currentIdx].classList.add('answered');
}

function goPrev() {
  if (state.currentIdx > 0) renderQuestion(state.currentIdx - 1);
}

function goNext() {
  if (state.currentIdx < state.questions.length - 1) {
    renderQuestion(state.currentIdx + 1);
  } else {
    finishExam();
  }
}

async function submitExam() {
  const session = runningSession;
  const unanswered = state.questions.length - state.answers.size;
  if (unanswered > 0) {
    let yes = false;
    try {
      yes = await confirm(`You have ${unanswered} unanswered question(s). Submit anyway?`);
    } catch {
      yes = false;
    }
    if (yes !== true) return;
  }
  // The countdown keeps running while the question is open; if it ended the
  // session meanwhile, the results are already on show.
  if (session === 0 || session !== runningSession) return;
  finishExam();
}

function stopTimer() {
  if (state.timer !== null) {
    clearInterval(state.timer);
    state.timer = null;
  }
}

function startTimer() {
  stopTimer();
  state.timer = setInterval(() => {
    state.timeLeft -= 1;
    updateTimerDisplay();
    if (state.timeLeft <= 0) {
      stopTimer();
      finishExam();
    }
  }, 1000);
}

function updateTimerDisplay() {
  const m = String(Math.floor(state.timeLeft / 60)).padStart(2, '0');
  const s = String(state.timeLeft % 60).padStart(2, '0');
  const el = $('cbt-timer');
  el.textContent = `${m}:${s}`;
  el.className = 'cbt-timer';
  if (state.timeLeft <= 300) el.classList.add('warning');
  if (state.timeLeft <= 60) el.classList.add('danger');
}

// ---------- Results ----------

const GRADES = [
  { min: 70, message: '🎉 Excellent!', colour: 'var(--vexo-green)' },
  { min: 50, message: '👍 Good effort!', colour: 'var(--vexo-yellow)' },
  { min: -Infinity, message: '📖 Keep practicing!', colour: 'var(--vexo-red)' },
];

// One item of the review. Each bank text goes into its own element; the letters chosen are the page's own.
function reviewItem(record, k) {
  const question = withBankMarkup('div', 'review-q', record.question_text, element('strong', '', `Q${k}.`), ' ');

  const chip = record.is_correct ? 'review-correct-ans' : 'review-wrong-ans';
  const answers = element('div', 'review-ans', element('span', chip, `Your answer: ${record.selected}`));
  if (!record.is_correct) {
    answers.append(' ', withBankMarkup('span', 'review-correct-ans', record.correct_option, 'Correct: '));
  }

  const item = element('div', `review-item ${record.is_correct ? 'correct' : 'wrong'}`, question, answers);
  if (record.explanation) {
    item.append(withBankMarkup('div', 'review-expl', record.explanation, '💡 '));
  }
  return item;
}

function finishExam() {
  stopTimer();
  runningSession = 0;

  const review = state.questions.map((q) => {
    const selected = state.answers.get(q.question_id) ?? '—';
    return { ...q, selected, is_correct: selected === q.correct_option };
  });
  const total = review.length;
  const correct = review.filter((r) => r.is_correct).length;
  const wrong = total - correct;
  const pct = Math.round((correct / total) * 100);
  const grade = GRADES.find((g) => pct >= g.min);

  $('score-percent').textContent = `${pct}%`;
  $('score-fraction').textContent = `${correct}/${total}`;
  $('score-message').textContent = grade.message;
  $('score-meta').textContent = `${correct} correct · ${wrong} wrong · ${total} total`;
  $('score-circle').style.borderColor = grade.colour;

  $('review-list').replaceChildren(...review.map((record, i) => reviewItem(record, i + 1)));

  // A new result always opens with the review folded away.
  $('review-section').classList.add('hidden');
  $('btn-review').textContent = 'Review Answers';

  showScreen('screen-results');
}

function toggleReview() {
  const hidden = $('review-section').classList.toggle('hidden');
  $('btn-review').textContent = hidden ? 'Review Answers' : 'Hide Review';
}

function backToHome() {
  showScreen('screen-home');
  showView('view-practice');
}

// ---------- Wiring ----------

document.querySelectorAll('.nav-item[data-view]').forEach((btn) => {
  btn.addEventListener('click', () => showView(`view-${btn.dataset.view}`));
});

document.querySelectorAll('.exam-tile').forEach((tile) => {
  tile.addEventListener('click', runAction(() => {
    document.querySelectorAll('.exam-tile').forEach((t) => t.classList.remove('active'));
    tile.classList.add('active');
    return selectExamByName(tile.dataset.exam);
  }));
});

$('subject-select').addEventListener('change', runAction(onSubjectChange));
$('year-select').addEventListener('change', onYearChange);
$('btn-start-practice').addEventListener('click', runAction(startPractice));

document.querySelectorAll('.mock-card').forEach((card) => {
  const button = card.querySelector('button');
  button.addEventListener('click', runAction(() => startMock(button)));
});

document.querySelectorAll('.option-btn').forEach((btn) => {
  btn.addEventListener('click', () => chooseAnswer(btn));
});
$('btn-prev').addEventListener('click', goPrev);
$('btn-next').addEventListener('click', goNext);
$('btn-submit-exam').addEventListener('click', runAction(submitExam));

$('btn-review').addEventListener('click', toggleReview);
$('btn-back-home').addEventListener('click', backToHome);

runAction(boot)();
